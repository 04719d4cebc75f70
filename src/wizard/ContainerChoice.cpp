/*
 * Turns a container the user picked into a certificate's DER, putting it into the user's "My"
 * store when needed. open reads at most the first 4 KB of the file to send PEM text to openKeyFile
 * and anything else to openPkcs12, while openOnToken is a separate entry for token certificates.
 * Every failure goes through fail, which shows the message through the shared sink and yields an
 * empty answer, so each path ends in `return fail(...)`. The PIN is copied only into buffers that
 * are cleansed before the scope holding them ends.
 */
#include "wizard/ContainerChoice.h"

#include <fstream>
#include <iterator>
#include <string>

#include "pki/PkiError.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/certificates/CertificateFile.h"
#include "pki/certificates/KeyImport.h"
#include "pki/keys/Cleanse.h"
#include "pki/keys/KeyError.h"
#include "pki/keys/KeyFile.h"
#include "pki/keys/KeyLink.h"
#include "pki/tokens/TokenCertificates.h"
#include "wizard/MessageSink.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::wizard {
namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kCannotOpen = u"Не удалось открыть контейнер.";
constexpr const char16_t* kNoKey = u"Не удалось получить ключ из контейнера.";
constexpr const char16_t* kNoCertificate = u"Выбранный контейнер не содержит сертификатов.";

// Enough of the file to tell PEM text from a binary container.
std::optional<std::string> head(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // A file shorter than 4096 bytes sets only eof and fail, not bad, so a short read still
    // counts; the buffer is then cut to the bytes read, e.g. 300 for a 300-byte file.
    std::string bytes(4096, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

// Returning std::nullopt_t lets every caller write `return fail(...)` whatever optional it answers
// with.
std::nullopt_t ContainerChoice::fail(const char16_t* text) {
    messages_.show({Message::Icon::Error, text});
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ContainerChoice::open(const fs::path& file, std::u16string_view pin) {
    std::error_code error;
    // The non-throwing check makes a missing path or a folder end in the cannot-open message, as
    // does a file that cannot be read.
    const std::optional<std::string> start = fs::is_regular_file(file, error) ? head(file) : std::nullopt;
    if (!start) return fail(kCannotOpen);
    // Key files are PEM text; anything else is taken for PKCS #12.
    if (start->find("-----BEGIN ") != std::string::npos) return openKeyFile(file);
    return openPkcs12(file, pin);
}

std::optional<std::vector<std::uint8_t>> ContainerChoice::openPkcs12(const fs::path& file, std::u16string_view pin) {
    std::optional<pki::CertificateFile> container;
    {
        std::u16string pinCopy(pin);
        const pki::WipeOnExit<std::u16string> wipePin(pinCopy);
        std::optional<std::string> password;
        // An empty PIN is passed as no password at all, not as an empty one.
        if (!pin.empty()) password = Zarvena::text::utf16ToUtf8(pinCopy);
        // Called both in the catch, which returns early, and after a good load, so the UTF-8
        // password never outlives the load.
        const auto wipe = [&] {
            if (password) pki::cleanse(*password);
        };
        try {
            container.emplace(pki::CertificateFile::load(file, password));
        } catch (const pki::PkiError& e) {
            wipe();
            // A bad ASN.1 tag is reported as no key and a not-found as no certificate; any other
            // load error is reported as cannot open.
            if (e.code() == Zarvena::win::CRYPT_E_ASN1_BADTAG) return fail(kNoKey);
            if (e.code() == Zarvena::win::CRYPT_E_NOT_FOUND) return fail(kNoCertificate);
            return fail(kCannotOpen);
        }
        wipe();
    }
    if (!container->isPkcs12() || !container->key()) return fail(kNoKey);
    const pki::Certificate certificate = container->certificates().front();
    pki::KeyFile& key = *container->key();
    try {
        // The key must belong to the first certificate: a mismatch shows the no-certificate
        // message, and a key that will not open shows the no-key message.
        if (!key.open({}).matches(certificate)) return fail(kNoCertificate);
    } catch (const pki::PkiError&) {
        return fail(kNoKey);
    }

    // Into the user's store with a link to a copy of the key, as the store
    // tool's import does.
    try {
        std::optional<pki::KeyFile> protectedKey;
        // Only an unencrypted key is protected, and only with a non-empty PIN; an encrypted key,
        // or any key given without a PIN, is stored as it came.
        if (!pin.empty() && !key.encrypted()) protectedKey.emplace(key.protect(pin));
        const pki::KeyFile& stored = protectedKey ? *protectedKey : key;
        pki::CertStore store = pki::CertStore::openSystem("My", pki::StoreAccess::ReadWrite);
        pki::addWithKeyCopy(store, certificate, stored);
    } catch (const pki::PkiError&) {
        return fail(kCannotOpen);
    }
    return certificate.encoding();
}

std::optional<std::vector<std::uint8_t>> ContainerChoice::openOnToken(const pki::TokenSigningCertificate& chosen) {
    try {
        pki::CertStore store = pki::CertStore::openSystem("My", pki::StoreAccess::ReadWrite);
        return pki::linkTokenCertificate(store, chosen).encoding();
    } catch (const pki::PkiError&) {
        return fail(kCannotOpen);
    }
}

std::optional<std::vector<std::uint8_t>> ContainerChoice::openKeyFile(const fs::path& file) {
    try {
        // Loaded only to prove the file is a readable key; the key itself is not kept.
        pki::KeyFile::load(file);
    } catch (const pki::KeyError& e) {
        return fail(e.failure() == pki::KeyFailure::BadKeyFile ? kNoKey : kCannotOpen);
    } catch (const pki::PkiError&) {
        return fail(kCannotOpen);
    }
    std::vector<pki::Certificate> certificates;
    try {
        // The store is opened only if it already exists; when it cannot be opened, the list stays
        // empty and the search below ends in the no-certificate message.
        certificates = pki::CertStore::openSystem("My", pki::StoreAccess::ExistingReadOnly).certificates();
    } catch (const pki::PkiError&) {
        // No store: no certificate can name the key.
    }
    for (const pki::Certificate& certificate : certificates) {
        const std::optional<std::string>& link = certificate.keyLink();
        if (!link) continue;
        std::error_code error;
        try {
            // Given an error code, equivalent answers false instead of throwing when either path
            // is missing.
            if (fs::equivalent(pki::KeyLink::toPath(*link), file, error)) return certificate.encoding();
        } catch (const pki::PkiError&) {
            // A malformed link names no file.
        }
    }
    return fail(kNoCertificate);
}

}  // namespace zv::wizard
