/*
 * Saves a copy of the key, named by the certificate's thumbprint, in the user's key folder. It
 * then adds the certificate with a link to that copy, and deletes the copy if adding fails.
 */
#include "pki/certificates/KeyImport.h"

#include <filesystem>
#include <system_error>

#include "pki/certificates/StoreLocation.h"
#include "pki/keys/KeyLink.h"

namespace zv::pki {

void addWithKeyCopy(CertStore& store, const Certificate& certificate, const KeyFile& key) {
    const std::filesystem::path keyPath = StoreLocation::createKeyFolder() / (certificate.thumbprint() + ".key.pem");
    key.save(keyPath, KeyFile::Save::Replace);
    try {
        store.add(certificate.encoding(), KeyLink::fromPath(keyPath));
    } catch (...) {
        std::error_code ignored;
        // Removal errors are discarded so that the store's own exception, rethrown next, reaches
        // the caller unchanged.
        std::filesystem::remove(keyPath, ignored);
        throw;
    }
}

}  // namespace zv::pki
