#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pki/keys/PrivateKey.h"
#include "zvlib/Export.h"

namespace zv::pki {

// A PKCS#8 private key as kept in a key file: PEM "PRIVATE KEY" (plain) or
// "ENCRYPTED PRIVATE KEY" (protected by a PIN). Plain key bytes are wiped
// when the object goes.
class ZV_EXPORT KeyFile {
public:
    // Throws KeyError: KeyFileMissing, KeyFileUnreadable, or BadKeyFile when
    // the file holds no PKCS#8 key block.
    static KeyFile load(const std::filesystem::path& path);
    static KeyFile fromPem(std::string_view pem);
    // The plain PKCS#8 form of an opened key.
    static KeyFile fromPrivateKey(const PrivateKey& key);

    ~KeyFile();
    KeyFile(KeyFile&& other) noexcept;
    KeyFile& operator=(KeyFile&& other) noexcept;
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;

    bool encrypted() const { return encrypted_; }

    // Opens the key. The PIN (converted to Windows-1251, wiped after use)
    // decrypts an encrypted key and is ignored for a plain one. Throws
    // KeyError: WrongPin, or BadKeyFile for a key OpenSSL cannot load or an
    // encryption scheme it does not know. Loads the GOST engine first.
    PrivateKey open(std::u16string_view pin) const;

    // The PEM text of the key as it is.
    std::string pem() const;

    // The plain key protected by pin: PKCS#8 encrypted with PBES2 (PBKDF2
    // with HMAC-SHA-256, a random 16-byte salt, 100000 iterations;
    // AES-256-CBC). The PIN is converted to Windows-1251 as when opening.
    // Throws PkiError(ERROR_INVALID_PARAMETER) for an empty PIN or a key that
    // is already protected.
    KeyFile protect(std::u16string_view pin) const;

    enum class Save { Replace, CreateNew };
    // Writes the PEM text to path with mode 0600. Replace swaps the file in
    // one step (temporary file and rename); CreateNew fails with
    // PkiError(ERROR_FILE_EXISTS) when path exists.
    void save(const std::filesystem::path& path, Save how) const;

private:
    KeyFile(std::vector<std::uint8_t> der, bool encrypted) : der_(std::move(der)), encrypted_(encrypted) {}
    std::vector<std::uint8_t> der_;  // PrivateKeyInfo or EncryptedPrivateKeyInfo
    bool encrypted_ = false;
};

}  // namespace zv::pki
