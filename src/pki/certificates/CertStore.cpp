/*
 * Keeps certificates as DER files named by thumbprint in a per-user folder, plus a machine folder
 * for Root only. Beside a certificate there may be a .key file holding a key link. Listing reads
 * each folder sorted by file name, parses every .cer and attaches its link, reusing a process-wide
 * cache of parsed certificates for files whose stat identity is unchanged. Adding writes the
 * certificate and link atomically and reloads the file; removing deletes matching files. A
 * CertStore wraps a reference-counted ZvCertStore: copies add a reference, and destruction and
 * closeCertificateStore drop one, the last drop freeing it.
 */
#include "pki/certificates/CertStore.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "pki/PkiError.h"
#include "pki/certificates/FileIo.h"
#include "pki/certificates/StoreLocation.h"
#include "pki/certificates/ZvCertStore.h"
#include "pki/certificates/ZvCertificate.h"
#include "pki/keys/KeyLink.h"
#include "pki/openssl/WarnOnce.h"
#include "zvlib/FileIdentity.h"
#include "zvlib/LastError.h"
#include "zvlib/WinError.h"

namespace zv::pki {
namespace {

namespace fs = std::filesystem;
using namespace Zarvena::win;

// Certificates are a few kilobytes; anything near this is not one.
constexpr std::size_t maxCertificateFile = 1 << 20;
constexpr std::size_t maxKeyLinkFile = 4096;
// Folders and key links are owner-only, while certificate files are readable by all.
constexpr unsigned folderMode = 0700;
constexpr unsigned certificateMode = 0644;
constexpr unsigned keyLinkMode = 0600;

struct StoredCertificate {
    fs::path file;  // <folder>/<name>.cer
    Certificate certificate;
};

// <folder>/<thumbprint>.cer gives <folder>/<thumbprint>.key.
fs::path keyLinkFile(const fs::path& certificateFile) {
    fs::path link = certificateFile;
    link.replace_extension(".key");
    return link;
}

std::optional<std::string> readKeyLink(const fs::path& certificateFile) {
    const fs::path file = keyLinkFile(certificateFile);
    std::vector<std::uint8_t> bytes;
    try {
        // The store writes its links itself: a symbolic link there was
        // planted to send the key lookup elsewhere.
        bytes = fileio::readFile(file, maxKeyLinkFile, fileio::Links::Refuse);
    } catch (const PkiError& e) {
        // A missing link is normal and stays silent. Any other failure warns once for that file,
        // and the certificate still loads, without a link.
        if (e.code() != ERROR_FILE_NOT_FOUND) warnOnce(file.string(), std::string("ignoring key link: ") + e.what());
        return std::nullopt;
    }
    std::string link(bytes.begin(), bytes.end());
    while (!link.empty() && (link.back() == '\n' || link.back() == '\r')) link.pop_back();
    if (link.empty()) return std::nullopt;
    return link;
}

std::vector<fs::path> certificateFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A listing error ends the loop with whatever was gathered, so a missing folder gives no
    // files.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // is_regular_file follows symbolic links, so a link to a regular .cer file is listed. An
        // entry whose type cannot be read is skipped.
        if (it->path().extension() == ".cer" && it->is_regular_file(typeError)) files.push_back(it->path());
    }
    // Sorting by file name keeps the listing order the same from run to run. It also fixes which
    // copy wins when certificates() drops duplicates.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

// A certificate file as it was parsed, with what stat told of it then.
struct ParsedFile {
    // identity is the stat identity at parse time and must match for reuse. der is handed out as a
    // copy on each hit. x509 holds the cache's own reference.
    Zarvena::FileIdentity identity;
    std::vector<std::uint8_t> der;
    X509Ptr x509;
};
// Files of stores long gone are dropped now and then.
constexpr std::size_t maxParsedFiles = 256;

struct ParsedFiles {
    std::mutex mutex;
    // Keyed by the full file path and guarded by mutex.
    std::map<fs::path, ParsedFile> files;
};

// Made at the first keeping, once OpenSSL has parsed a certificate, so that
// it ends before OpenSSL's own clean-up at exit (its certificates' keys need
// the engine still there).
ParsedFiles& parsedFiles() {
    static ParsedFiles parsed;
    return parsed;
}
// Lets lookups skip the cache, and its creation, until something has been kept. The release store
// paired with the acquire load makes the first kept entry visible to a reader that sees true.
std::atomic<bool> anyParsed{false};

// The certificate of a file parsed before and unchanged since (a batch
// looks up the same signer for every document); nullopt otherwise.
std::optional<std::pair<std::vector<std::uint8_t>, X509Ptr>> parsedBefore(const fs::path& file,
                                                                          const struct stat& info) {
    if (!anyParsed.load(std::memory_order_acquire)) return std::nullopt;
    ParsedFiles& parsed = parsedFiles();
    const std::lock_guard lock(parsed.mutex);
    const auto found = parsed.files.find(file);
    // A file rewritten since it was parsed has a different identity and is parsed afresh.
    if (found == parsed.files.end() || found->second.identity != Zarvena::FileIdentity::of(info)) return std::nullopt;
    X509* shared = found->second.x509.get();
    // The caller gets its own reference in a new X509Ptr, so the cache and the caller each free
    // their share. If the up-ref fails, the lookup simply misses.
    if (X509_up_ref(shared) != 1) return std::nullopt;
    return std::make_pair(found->second.der, X509Ptr(shared));
}

void keepParsed(const fs::path& file, const struct stat& info, const std::vector<std::uint8_t>& der, X509* x509) {
    // Only settled files are kept (FileIdentity).
    const Zarvena::FileIdentity identity = Zarvena::FileIdentity::of(info);
    if (!identity.settled(std::time(nullptr))) return;
    // The cache takes its own reference; the pointer passed in stays with the caller.
    if (X509_up_ref(x509) != 1) return;
    ParsedFile kept{identity, der, X509Ptr(x509)};
    ParsedFiles& parsed = parsedFiles();
    {
        const std::lock_guard lock(parsed.mutex);
        // At 256 entries the whole map is emptied rather than one entry being evicted. Entries for
        // stores still in use return on their next load.
        if (parsed.files.size() >= maxParsedFiles) parsed.files.clear();
        // insert_or_assign replaces an older entry for the same path.
        parsed.files.insert_or_assign(file, std::move(kept));
    }
    // Set only after the entry is in the map, so any lookup that sees true can find it.
    anyParsed.store(true, std::memory_order_release);
}

std::optional<StoredCertificate> loadFile(const fs::path& file, const CertStore& store) {
    // Looked at before reading: a write meanwhile shows as other times next
    // time.
    struct stat info {};
    // When stat fails or the path is not a regular file, the cache is neither read nor filled, but
    // the file read below is still tried.
    const bool known = ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (known) {
        if (auto parsed = parsedBefore(file, info))
            return StoredCertificate{
                // The key link is read anew even on a cache hit, because changes to a .key file do
                // not alter the certificate's identity.
                file, makeCertificate(std::move(parsed->second), std::move(parsed->first), readKeyLink(file), store)};
    }
    std::vector<std::uint8_t> der;
    try {
        der = fileio::readFile(file, maxCertificateFile);
    } catch (const PkiError& e) {
        // Gone since the folder was listed: not worth a warning.
        if (e.code() != ERROR_FILE_NOT_FOUND) warnOnce(file.string(), std::string("skipping certificate: ") + e.what());
        return std::nullopt;
    }
    X509Ptr x509 = parseDer(der);
    if (!x509) {
        ERR_clear_error();
        // An unreadable file is skipped rather than failing the listing, so one bad file leaves
        // the rest listed.
        warnOnce(file.string(), "skipping " + file.string() + ": not a DER certificate");
        return std::nullopt;
    }
    if (known) keepParsed(file, info, der, x509.get());
    return StoredCertificate{file, makeCertificate(std::move(x509), std::move(der), readKeyLink(file), store)};
}

std::vector<StoredCertificate> loadFolder(const fs::path& folder, const CertStore& store) {
    std::vector<StoredCertificate> result;
    for (const fs::path& file : certificateFiles(folder)) {
        if (auto stored = loadFile(file, store)) result.push_back(std::move(*stored));
    }
    return result;
}

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::optional<std::string> normaliseThumbprint(std::string_view text) {
    // Accepts exactly 40 hex digits in either case and returns them upper-case. Spaces, separators
    // or any other length give nullopt.
    if (text.size() != 40) return std::nullopt;
    std::string upper;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            upper += c;
        else if (c >= 'a' && c <= 'f')
            upper += static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'F')
            upper += c;
        else
            return std::nullopt;
    }
    return upper;
}

}  // namespace

// Drops this object's reference. Flags 0 asks for no pending-close report.
CertStore::~CertStore() { closeCertificateStore(handle_, 0); }

// A copy shares the same ZvCertStore and adds one reference.
CertStore::CertStore(const CertStore& other) : handle_(duplicateStore(other.handle_)) {}

CertStore& CertStore::operator=(const CertStore& other) {
    if (this != &other) {
        // The reference is added before the old one is dropped. When both objects hold the same
        // handle, the count then goes, for example, 2 to 3 to 2 and never reaches zero midway.
        ZvCertStore* copy = duplicateStore(other.handle_);
        closeCertificateStore(handle_, 0);
        handle_ = copy;
    }
    return *this;
}

CertStore::CertStore(CertStore&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

CertStore& CertStore::operator=(CertStore&& other) noexcept {
    if (this != &other) {
        // The old handle loses this object's reference; other's handle moves over without a count
        // change.
        closeCertificateStore(handle_, 0);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

CertStore CertStore::openSystem(std::string_view name, StoreAccess access) {
    const std::optional<std::string> canonical = StoreLocation::canonicalName(name);
    // Unknown names throw before anything touches the disk. Known ones map to
    // userRoot/<canonical>, and only Root also looks at machineRoot/Root.
    if (!canonical) throw PkiError(ERROR_INVALID_NAME, "unknown certificate store \"" + std::string(name) + "\"");

    auto handle = std::make_unique<ZvCertStore>();
    handle->name = *canonical;
    const fs::path root = StoreLocation::userRoot();
    handle->folder = root / *canonical;
    if (*canonical == "Root") handle->machineFolder = StoreLocation::machineRoot() / "Root";
    handle->writable = access == StoreAccess::ReadWrite;

    // ReadWrite creates the user folder (owner-only) so that later writes can succeed. ReadOnly
    // needs the user folder or, for Root, the machine folder to exist already.
    if (access == StoreAccess::ReadWrite) {
        fileio::createFolders(handle->folder, folderMode);
    } else if (!isFolder(handle->folder) && !(handle->machineFolder && isFolder(*handle->machineFolder))) {
        struct stat st {};
        // When the path exists but is not a folder, the error is ENOTDIR. Otherwise it is stat's
        // errno, for example ENOENT when nothing is there.
        const int err = ::stat(handle->folder.c_str(), &st) == 0 ? ENOTDIR : errno;
        throw PkiError(fileio::codeForErrno(err, handle->folder),
                       "the certificate store " + *canonical + " does not exist (" + handle->folder.string() + ")");
    }
    // adopt takes over the new handle's existing reference without adding one; share, by contrast,
    // adds a reference.
    return adopt(handle.release());
}

CertStore CertStore::adopt(ZvCertStore* handle) { return CertStore(handle); }

CertStore CertStore::share(ZvCertStore* handle) { return CertStore(duplicateStore(handle)); }

ZvCertStore* CertStore::release() { return std::exchange(handle_, nullptr); }

const std::string& CertStore::name() const { return handle_->name; }

bool CertStore::writable() const { return handle_->writable; }

// Every call reads the folders from disk again; the cache only saves the parsing.
std::vector<Certificate> CertStore::certificates() const {
    std::vector<Certificate> result;
    for (StoredCertificate& stored : loadFolder(handle_->folder, *this))
        result.push_back(std::move(stored.certificate));
    if (handle_->machineFolder) {
        // The machine's copy of a certificate the user has too is left out.
        std::set<std::string> seen;
        for (const Certificate& certificate : result) seen.insert(certificate.thumbprint());
        for (StoredCertificate& stored : loadFolder(*handle_->machineFolder, *this)) {
            // seen grows as machine certificates are added, so a duplicate inside the machine
            // folder itself is dropped too.
            if (seen.insert(stored.certificate.thumbprint()).second) result.push_back(std::move(stored.certificate));
        }
    }
    return result;
}

// Compares the full DER byte for byte against every listed certificate, user folder first. When
// nothing matches, the result is a default Certificate.
Certificate CertStore::findExisting(std::span<const std::uint8_t> der) const {
    for (Certificate& certificate : certificates()) {
        const auto& encoding = certificate.encoding();
        if (std::equal(encoding.begin(), encoding.end(), der.begin(), der.end())) return std::move(certificate);
    }
    return Certificate();
}

Certificate CertStore::add(std::span<const std::uint8_t> der, const std::optional<std::string>& keyLink) {
    if (!handle_->writable) throw PkiError(E_ACCESSDENIED, "the certificate store " + name() + " is read-only");
    // Decoding first rejects bytes that are not a certificate and gives the thumbprint that names
    // the file.
    const Certificate decoded = Certificate::decode(der);
    if (keyLink) KeyLink::check(*keyLink);  // refuse a malformed link before writing anything

    const fs::path file = handle_->folder / (decoded.thumbprint() + ".cer");
    std::optional<std::vector<std::uint8_t>> current;
    try {
        current = fileio::readFile(file, maxCertificateFile);
    } catch (const PkiError&) {
        // Missing or unreadable: written below.
    }
    // An unchanged file is not rewritten, which keeps its stat identity and so its cache entry.
    if (!current || *current != decoded.encoding()) fileio::writeFileAtomic(file, der, certificateMode);
    // A link given here is always rewritten. With no link, an existing .key file is left as it is.
    if (keyLink) {
        const std::string line = *keyLink + "\n";
        fileio::writeFileAtomic(
            keyLinkFile(file), std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()), keyLinkMode);
    }
    // Reloading returns the certificate the way a listing would, with its link attached.
    std::optional<StoredCertificate> stored = loadFile(file, *this);
    if (!stored) throw PkiError(CRYPT_E_FILE_ERROR, "the certificate just written cannot be read: " + file.string());
    return std::move(stored->certificate);
}

bool CertStore::remove(std::string_view thumbprint) {
    const std::optional<std::string> wanted = normaliseThumbprint(thumbprint);
    // The thumbprint is validated before writability, so a malformed one reports
    // ERROR_INVALID_PARAMETER even on a read-only store.
    if (!wanted) throw PkiError(ERROR_INVALID_PARAMETER, "a thumbprint is 40 hexadecimal digits");
    if (!handle_->writable) throw PkiError(E_ACCESSDENIED, "the certificate store " + name() + " is read-only");

    bool removed = false;
    for (const StoredCertificate& stored : loadFolder(handle_->folder, *this)) {
        if (stored.certificate.thumbprint() != *wanted) continue;
        // The certificate first: a link left without its certificate is inert.
        removed = fileio::removeFile(stored.file) || removed;
        fileio::removeFile(keyLinkFile(stored.file));
    }
    // A match in the machine folder throws only when nothing was removed from the user folder.
    // Otherwise false simply means not found.
    if (!removed && handle_->machineFolder) {
        for (const StoredCertificate& stored : loadFolder(*handle_->machineFolder, *this)) {
            if (stored.certificate.thumbprint() == *wanted)
                throw PkiError(E_ACCESSDENIED,
                               "the certificate is a machine-wide trusted root: " + stored.file.string());
        }
    }
    return removed;
}

ZvCertStore* duplicateStore(ZvCertStore* handle) {
    // A relaxed increment is enough, because the caller's own reference keeps the handle alive
    // meanwhile.
    if (handle != nullptr) handle->refs.fetch_add(1, std::memory_order_relaxed);
    return handle;
}

bool closeCertificateStore(ZvCertStore* handle, std::uint32_t flags) {
    if (handle == nullptr) return true;
    // acq_rel makes every other owner's writes visible to the thread that deletes the handle.
    const std::uint32_t before = handle->refs.fetch_sub(1, std::memory_order_acq_rel);
    // A count of 1 before the decrement means this was the last reference, and the unique_ptr
    // deletes the handle.
    if (before == 1) {
        std::unique_ptr<ZvCertStore> last(handle);
        return true;
    }
    // With CloseStoreCheck, closing while others still hold references sets CRYPT_E_PENDING_CLOSE
    // as the last error and returns false. This object's reference is dropped all the same.
    if ((flags & CloseStoreCheck) != 0) {
        Zarvena::setLastError(CRYPT_E_PENDING_CLOSE);
        return false;
    }
    return true;
}

}  // namespace zv::pki
