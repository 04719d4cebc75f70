#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "pki/keys/KeyFile.h"
#include "pki/keys/PrivateKey.h"

namespace zv::pki {

// Keys made for certificate requests wait in the store's requests folder
// until their certificate is imported, however long the authority takes.
// Each is a PEM PKCS#8 file (mode 0600) named after the SHA-256 of its
// public key's bits, which the certificate carries unchanged.
namespace waitingkeys {

// Saves the key file for the opened key (never replacing one) and returns
// its path. Throws PkiError.
std::filesystem::path save(const PrivateKey& key, const KeyFile& file);

// The waiting key file of a DER certificate's public key, if there is one.
std::optional<std::filesystem::path> find(std::span<const std::uint8_t> certificate);

}  // namespace waitingkeys
}  // namespace zv::pki
