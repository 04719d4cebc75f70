/*
 * Reads the services' certificates, keys and other files from one directory: readFile is the
 * single size-checked reader, and secret, certificate and privateKey build on it by name, adding
 * ".cer" or ".key.pem".
 */
#include "services/PkiDirectory.h"

#include <openssl/pem.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pki/openssl/OpenSslError.h"

namespace zv::testsvc {

using zv::pki::checkOpenSsl;

PkiDirectory::PkiDirectory(std::filesystem::path dir) : dir_(std::move(dir)) {}

std::string PkiDirectory::readFile(const std::string& name) const {
    // 8 MiB cap, checked from the file size before any byte is read.
    constexpr std::uintmax_t kMaxFile = 8 * 1024 * 1024;
    const auto path = dir_ / name;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing file or a directory ends here with the filesystem's error message.
    if (ec) throw std::runtime_error("cannot read " + path.string() + ": " + ec.message());
    if (size > kMaxFile) throw std::runtime_error(path.string() + " is too large");
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reaching end of file sets eof, which is no error; any other failed read throws.
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

std::string PkiDirectory::secret(const std::string& name) const {
    std::string text = readFile(name);
    // Keeps only the first line: "abc\r\n" gives "abc", and an empty file gives "".
    text = text.substr(0, text.find_first_of("\r\n"));
    return text;
}

X509Ptr PkiDirectory::certificate(const std::string& name) const {
    const std::string der = readFile(name + ".cer");
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    // The .cer files are read as DER, not PEM.
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    checkOpenSsl(cert != nullptr, ("cannot parse " + name + ".cer").c_str());
    return cert;
}

EvpPkeyPtr PkiDirectory::privateKey(const std::string& name) const {
    const std::string pem = readFile(name + ".key.pem");
    // The BIO reads pem in place, which stays alive until the key is parsed.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    checkOpenSsl(bio != nullptr, "BIO_new_mem_buf");
    // An empty passphrase callback: the service keys are never encrypted, and
    // OpenSSL must not fall back to prompting on a terminal.
    EvpPkeyPtr key(PEM_read_bio_PrivateKey(
        bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr));
    checkOpenSsl(key != nullptr, ("cannot read " + name + ".key.pem").c_str());
    return key;
}

}  // namespace zv::testsvc
