/*
 * Keeps the private keys of pending certificate requests in a request folder, each file named
 * after the SHA-256 of its public key's bits. save derives that name from the key and writes the
 * file there. find parses a DER certificate, derives the same name from the certificate's public
 * key, and returns the path if such a file exists.
 */
#include "pki/tools/WaitingKeys.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <climits>
#include <system_error>

#include "pki/PkiError.h"
#include "pki/certificates/StoreLocation.h"
#include "pki/openssl/OpenSslError.h"
#include "pki/openssl/OpenSslPtr.h"
#include "zvlib/WinError.h"

namespace zv::pki::waitingkeys {
namespace {

using X509PubkeyPtr = OpenSslPtr<X509_PUBKEY, X509_PUBKEY_free>;

// Only the key's bits: authorities may write the algorithm's parameters
// differently from the request.
std::string fileName(const X509_PUBKEY* publicKey) {
    const unsigned char* bits = nullptr;
    int length = 0;
    // The bits are only a pointer into publicKey and stay valid only while it lives.
    checkOpenSsl(X509_PUBKEY_get0_param(nullptr, &bits, &length, nullptr, publicKey) == 1,
                 "the public key cannot be read");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    checkOpenSsl(EVP_Digest(bits, static_cast<std::size_t>(length), digest, &digestLength, EVP_sha256(), nullptr) == 1,
                 "the public key cannot be hashed");
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string name;
    // Uppercase hex, two characters per byte: a byte 0x3A gives "3A", so SHA-256's 32 bytes give
    // 64 characters.
    for (unsigned int i = 0; i < digestLength; ++i) {
        name += hex[digest[i] >> 4];
        name += hex[digest[i] & 0xF];
    }
    return name + ".key.pem";
}

}  // namespace

std::filesystem::path save(const PrivateKey& key, const KeyFile& file) {
    X509_PUBKEY* raw = nullptr;
    // X509_PUBKEY_set allocates into raw; the next line takes ownership.
    checkOpenSsl(X509_PUBKEY_set(&raw, key.get()) == 1, "the public key cannot be read");
    const X509PubkeyPtr publicKey(raw);
    const std::filesystem::path path = StoreLocation::createRequestFolder() / fileName(publicKey.get());
    // The name depends only on the key, so the same key always maps to the same path.
    file.save(path, KeyFile::Save::CreateNew);
    return path;
}

std::optional<std::filesystem::path> find(std::span<const std::uint8_t> certificate) {
    // d2i_X509 takes a long length; larger inputs are treated as having no waiting key.
    if (certificate.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const unsigned char* p = certificate.data();
    // d2i_X509 advances p, so a copy of the pointer is passed.
    const X509Ptr x509(d2i_X509(nullptr, &p, static_cast<long>(certificate.size())));
    if (!x509) return std::nullopt;
    const std::filesystem::path path = StoreLocation::requestFolder() / fileName(X509_get_X509_PUBKEY(x509.get()));
    std::error_code error;
    // The error_code form makes a missing or unreadable path yield false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

}  // namespace zv::pki::waitingkeys
