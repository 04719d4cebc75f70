/*
 * Keeps the parsed trust stores between operations. load takes snapshots of the three store
 * folders. When every snapshot is settled and equal to the one kept with the last read, load
 * returns the kept UserTrust, whose ChainEngine is shared. Otherwise read parses the Root and CA
 * stores again, and a usable snapshot is kept with the result. Unlistable or unsettled folders
 * force a fresh read and keep nothing.
 */
#include "core/UserTrust.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "core/StoreFolderState.h"

#include "pki/PkiError.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/StoreLocation.h"
#include "pki/chain/X509Ref.h"
#include "zvlib/WinError.h"

namespace zv::core {
namespace {

std::vector<pki::Certificate> storeCertificates(std::string_view name) {
    pki::CertStore store;
    try {
        store = pki::CertStore::openSystem(name, pki::StoreAccess::ExistingReadOnly);
    } catch (const pki::PkiError& e) {
        // A store folder that does not exist yields no certificates instead of an error; every
        // other failure propagates.
        if (e.code() == Zarvena::win::ERROR_FILE_NOT_FOUND || e.code() == Zarvena::win::ERROR_PATH_NOT_FOUND) return {};
        throw;
    }
    return store.certificates();
}

// The folders the trust is read from: the user's and the machine's Root, the
// user's CA.
std::optional<std::vector<StoreFolderState>> trustFolders() {
    std::vector<std::filesystem::path> folders;
    try {
        const std::filesystem::path user = pki::StoreLocation::userRoot();
        folders = {user / "Root", pki::StoreLocation::machineRoot() / "Root", user / "CA"};
    } catch (const std::exception&) {
        // Without known locations no snapshot is possible, so load reads the stores every time.
        return std::nullopt;
    }
    std::vector<StoreFolderState> states;
    for (const std::filesystem::path& folder : folders) {
        std::optional<StoreFolderState> state = storeFolderState(folder);
        if (!state) return std::nullopt;
        states.push_back(std::move(*state));
    }
    return states;
}

bool settled(const std::vector<StoreFolderState>& states) {
    const time_t now = std::time(nullptr);
    for (const StoreFolderState& state : states)
        if (!state.settled(now)) return false;
    return true;
}

}  // namespace

UserTrust UserTrust::load() {
    // Made at the first keeping, after OpenSSL has parsed the stores, so
    // that it ends before OpenSSL's own clean-up at exit.
    struct Kept {
        std::mutex mutex;
        std::optional<std::vector<StoreFolderState>> folders;
        UserTrust trust;
    };
    // anyKept lets load skip building the Kept static until something has been stored; the release
    // store and acquire load make the stored state visible to a reader that sees true.
    static std::atomic<bool> anyKept{false};
    const auto kept = []() -> Kept& {
        static Kept last;
        return last;
    };

    // Looked at before reading: a change made meanwhile shows as a newer
    // state next time.
    std::optional<std::vector<StoreFolderState>> folders = trustFolders();
    // A snapshot still within the clock's granularity cannot vouch for the contents, so it is
    // treated like an unlistable one.
    if (folders && !settled(*folders)) folders.reset();
    if (folders && anyKept.load(std::memory_order_acquire)) {
        Kept& last = kept();
        const std::lock_guard lock(last.mutex);
        // The optionals compare equal only when both hold equal snapshot lists.
        if (last.folders == folders) return last.trust;
    }
    // The read runs outside the lock, so concurrent loads may each read; the last one to store is
    // what is kept.
    UserTrust trust = read();
    if (folders) {
        Kept& last = kept();
        {
            const std::lock_guard lock(last.mutex);
            last.folders = std::move(folders);
            last.trust = trust;
        }
        anyKept.store(true, std::memory_order_release);
    }
    return trust;
}

UserTrust UserTrust::read() {
    UserTrust trust;
    std::vector<pki::X509Ref> roots;
    std::vector<pki::X509Ref> intermediates;
    // Each certificate is held twice: as DER for the time-stamp trust and as a parsed X509Ref for
    // the chain engine.
    for (const pki::Certificate& cert : storeCertificates("Root")) {
        trust.tsp_.roots.push_back(cert.encoding());
        roots.push_back(pki::X509Ref::fromDer(cert.encoding()));
    }
    for (const pki::Certificate& cert : storeCertificates("CA")) {
        trust.tsp_.intermediates.push_back(cert.encoding());
        intermediates.push_back(pki::X509Ref::fromDer(cert.encoding()));
    }
    trust.chains_ = std::make_shared<const pki::ChainEngine>(std::move(roots), std::move(intermediates));
    return trust;
}

}  // namespace zv::core
