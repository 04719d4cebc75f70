#pragma once

#include <filesystem>
#include <string>

#include "services/OpenSslPtr.h"

namespace zv::testsvc {

// Read access to the files make-test-pki.sh writes. Everything is read
// afresh on each call, so a regenerated PKI is served without a restart.
// Failures throw (zv::pki::OpenSslError or std::runtime_error).
class PkiDirectory {
public:
    explicit PkiDirectory(std::filesystem::path dir);

    const std::filesystem::path& dir() const { return dir_; }

    // The whole file; refuses anything larger than a few MiB.
    std::string readFile(const std::string& name) const;
    // The first line of a secret file (password, PIN), without its line end.
    std::string secret(const std::string& name) const;
    // <name>.cer (DER).
    X509Ptr certificate(const std::string& name) const;
    // <name>.key.pem (unencrypted PEM PKCS#8).
    EvpPkeyPtr privateKey(const std::string& name) const;

private:
    std::filesystem::path dir_;
};

}  // namespace zv::testsvc
