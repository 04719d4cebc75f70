/*
 * Holds one PKCS#8 private key as DER, plain or PIN-encrypted, with a flag for which. The key is
 * read from the first key block of a PEM file or written out from a loaded key. open turns it into
 * a usable key, decrypting with the PIN's Windows-1251 bytes or, for a plain key, reusing a cached
 * key. protect encrypts a plain key with AES-256-CBC under a PIN, and save writes the PEM with
 * mode 0600. The DER is wiped on destruction and before move assignment, and so are the file
 * bytes, the PIN bytes and the PEM text.
 */
#include "pki/keys/KeyFile.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "pki/certificates/FileIo.h"
#include "pki/keys/Cleanse.h"
#include "pki/keys/KeyError.h"
#include "pki/keys/PemBlock.h"
#include "pki/keys/PlainKeyCache.h"
#include "pki/openssl/LoadGost.h"
#include "pki/openssl/OpenSslPtr.h"
#include "pki/openssl/WarnOnce.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::pki {
namespace {

// A key file is well under a kilobyte; this only bounds hostile input.
constexpr std::size_t maxKeyFile = 1 << 20;
// These are the key-derivation iteration count and the salt length that protect uses.
constexpr int protectIterations = 100000;
constexpr int protectSaltLength = 16;
// Owner read and write only, because the file may hold a plain key.
constexpr unsigned keyFileMode = 0600;

// The block label tells plain from encrypted when reading and is chosen by the flag when writing.
constexpr const char* plainPemName = "PRIVATE KEY";
constexpr const char* encryptedPemName = "ENCRYPTED PRIVATE KEY";

// The PIN as the key was protected with: Windows-1251 bytes.
std::string pinBytes(std::u16string_view pin) { return Zarvena::text::utf16ToCp1251Secret(pin); }

// The whole error queue is drained, so it is also left empty. The result is true if any EVP error
// names an unknown scheme, cipher, KDF, PRF, key length or algorithm.
bool unsupportedEncryption() {
    // Errors that say the scheme is unknown rather than the PIN wrong.
    bool unsupported = false;
    unsigned long code = 0;
    while ((code = ERR_get_error()) != 0) {
        if (ERR_GET_LIB(code) != ERR_LIB_EVP) continue;
        switch (ERR_GET_REASON(code)) {
            case EVP_R_UNKNOWN_PBE_ALGORITHM:
            case EVP_R_UNSUPPORTED_CIPHER:
            case EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION:
            case EVP_R_UNSUPPORTED_PRF:
            case EVP_R_UNSUPPORTED_KEYLENGTH:
            case EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM:
            case EVP_R_CIPHER_PARAMETER_ERROR:
                unsupported = true;
                break;
            default:
                break;
        }
    }
    return unsupported;
}

std::string readBio(BIO* bio) {
    char* data = nullptr;
    // A size of zero or less gives an empty string rather than a zero-length copy from a null
    // pointer.
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace

KeyFile KeyFile::load(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = fileio::readFile(path, maxKeyFile);
    } catch (const PkiError& e) {
        using namespace Zarvena::win;
        switch (e.code()) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                throw KeyError(KeyFailure::KeyFileMissing, e.what());
            case ERROR_FILE_TOO_LARGE:
                // A file over the 1 MiB cap is treated as not being a key file, not as unreadable.
                throw KeyError(KeyFailure::BadKeyFile, e.what());
            default:
                // The failure codes say nothing of which file or why; the
                // one who set the key up learns it here.
                warnOnce(path.string(), std::string("cannot use the key file: ") + e.what());
                throw KeyError(KeyFailure::KeyFileUnreadable, e.what());
        }
    }
    // fromPem copies the key block, so wiping the raw file bytes when this scope ends loses
    // nothing.
    const WipeOnExit wipe(bytes);
    return fromPem(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

KeyFile KeyFile::fromPem(std::string_view pem) {
    // BIO_new_mem_buf takes an int length.
    if (pem.size() > static_cast<std::size_t>(INT_MAX))
        throw KeyError(KeyFailure::BadKeyFile, "the key file is too large");
    const BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) throw KeyError(KeyFailure::BadKeyFile, "out of memory reading the key");
    for (;;) {
        PemBlock block;
        if (!block.read(bio.get())) break;
        const bool plain = block.is(plainPemName);
        const bool encrypted = block.is(encryptedPemName);
        // Blocks with other labels, such as a certificate before the key, are skipped.
        if (!plain && !encrypted) continue;
        // Check the structure now, so a damaged file is told apart from a wrong PIN later.
        const unsigned char* p = block.data;
        const bool wellFormed = plain ? Pkcs8Ptr(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, block.length)) != nullptr
                                      : X509SigPtr(d2i_X509_SIG(nullptr, &p, block.length)) != nullptr;
        // The first key block decides. Bad DER, or bytes left after the structure, ends the search
        // with BadKeyFile rather than moving on to a later block.
        if (!wellFormed || p != block.data + block.length) break;
        ERR_clear_error();
        return KeyFile(std::vector<std::uint8_t>(block.data, block.data + block.length), encrypted);
    }
    ERR_clear_error();
    throw KeyError(KeyFailure::BadKeyFile, "no PEM PKCS#8 private key in the key file");
}

KeyFile KeyFile::fromPrivateKey(const PrivateKey& key) {
    const Pkcs8Ptr info(EVP_PKEY2PKCS8(key.get()));
    unsigned char* der = nullptr;
    // A key that cannot become PKCS#8 yields -1 and is reported below.
    const int length = info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der) : -1;
    if (length <= 0) {
        ERR_clear_error();
        throw KeyError(KeyFailure::BadKeyFile, "the key cannot be written as PKCS#8");
    }
    KeyFile file(std::vector<std::uint8_t>(der, der + length), false);
    // OpenSSL's buffer holds the plain key, so it is wiped as it is freed once it has been copied.
    OPENSSL_clear_free(der, static_cast<std::size_t>(length));
    return file;
}

KeyFile::~KeyFile() { cleanse(der_); }

KeyFile::KeyFile(KeyFile&& other) noexcept : der_(std::move(other.der_)), encrypted_(other.encrypted_) {}

KeyFile& KeyFile::operator=(KeyFile&& other) noexcept {
    if (this != &other) {
        // The old key bytes are wiped before the vector takes over the other file's buffer.
        cleanse(der_);
        der_ = std::move(other.der_);
        encrypted_ = other.encrypted_;
    }
    return *this;
}

PrivateKey KeyFile::open(std::u16string_view pin) const {
    loadGost();
    const unsigned char* p = der_.data();
    Pkcs8Ptr info;
    if (encrypted_) {
        const X509SigPtr sealed(d2i_X509_SIG(nullptr, &p, static_cast<long>(der_.size())));
        if (!sealed) {
            ERR_clear_error();
            throw KeyError(KeyFailure::BadKeyFile, "the encrypted key cannot be read");
        }
        std::string secret = pinBytes(pin);
        const WipeOnExit wipe(secret);
        // For the encrypted path, the PIN bytes live only until this block ends.
        info.reset(PKCS8_decrypt(sealed.get(), secret.data(), static_cast<int>(secret.size())));
        if (!info) {
            // The error queue separates an unsupported scheme from a wrong PIN. Any other
            // decryption failure reads as WrongPin.
            if (unsupportedEncryption())
                throw KeyError(KeyFailure::BadKeyFile, "the key is encrypted with a scheme that is not supported");
            throw KeyError(KeyFailure::WrongPin, "the PIN is wrong");
        }
    } else {
        // The cache is keyed by the plain DER, so a hit skips decoding entirely.
        if (EvpPkeyPtr kept = cachedPlainKey(der_)) return PrivateKey(kept.release());
        info.reset(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der_.size())));
    }
    EvpPkeyPtr key(info ? EVP_PKCS82PKEY(info.get()) : nullptr);
    // On success OpenSSL 3 still queues the error of its provider decoders
    // before it falls back to the engine's key methods.
    ERR_clear_error();
    if (!key) throw KeyError(KeyFailure::BadKeyFile, "the private key cannot be loaded (unsupported algorithm?)");
    // Only plain keys are cached; an encrypted key is decrypted with the given PIN on every open.
    if (!encrypted_) keepPlainKey(der_, key.get());
    return PrivateKey(key.release());
}

std::string KeyFile::pem() const {
    // A secure-heap memory BIO keeps the PEM text of a possibly plain key out of ordinary heap
    // buffers.
    const BioPtr bio(BIO_new(BIO_s_secmem()));
    if (!bio || PEM_write_bio(bio.get(), encrypted_ ? encryptedPemName : plainPemName, "", der_.data(),
                              static_cast<long>(der_.size())) <= 0) {
        ERR_clear_error();
        throw PkiError(Zarvena::win::NTE_NO_MEMORY, "the key cannot be written as PEM");
    }
    return readBio(bio.get());
}

KeyFile KeyFile::protect(std::u16string_view pin) const {
    using namespace Zarvena::win;
    // Only a plain key can be protected, and only with a non-empty PIN.
    if (encrypted_) throw PkiError(ERROR_INVALID_PARAMETER, "the key is already protected by a PIN");
    if (pin.empty()) throw PkiError(ERROR_INVALID_PARAMETER, "the PIN is empty");
    const unsigned char* p = der_.data();
    const Pkcs8Ptr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der_.size())));
    std::string secret = pinBytes(pin);
    const WipeOnExit wipe(secret);
    // A NID of -1 selects PBES2 with the given cipher, and a null salt makes OpenSSL generate a
    // random salt of the given length.
    const X509SigPtr sealed(info ? PKCS8_encrypt(-1, EVP_aes_256_cbc(), secret.data(), static_cast<int>(secret.size()),
                                                 nullptr, protectSaltLength, protectIterations, info.get())
                                 : nullptr);
    unsigned char* der = nullptr;
    const int length = sealed ? i2d_X509_SIG(sealed.get(), &der) : -1;
    if (length <= 0) {
        ERR_clear_error();
        throw PkiError(NTE_FAIL, "the key cannot be encrypted");
    }
    // This buffer holds only encrypted bytes, so it is freed without being wiped.
    const std::unique_ptr<unsigned char, OpenSslMemFree> owner(der);
    return KeyFile(std::vector<std::uint8_t>(der, der + length), true);
}

void KeyFile::save(const std::filesystem::path& path, Save how) const {
    std::string text = pem();
    // The PEM text may contain the plain key, so it is wiped however the write ends.
    const WipeOnExit wipe(text);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Replace writes through the atomic helper; any other choice goes through the exclusive one.
    if (how == Save::Replace)
        fileio::writeFileAtomic(path, bytes, keyFileMode);
    else
        fileio::writeFileExclusive(path, bytes, keyFileMode);
}

}  // namespace zv::pki
