#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pki/keys/PrivateKey.h"
#include "pki/tools/RequestSubject.h"

namespace zv::pki {

// The key a request is made for.
enum class RequestAlgorithm { Gost2012_256, Gost2012_512 };

// "2012-256" or "2012-512"; nullopt for anything else.
std::optional<RequestAlgorithm> parseRequestAlgorithm(std::string_view text);
// "GOST R 34.10-2012 256" / "... 512".
const char* requestAlgorithmName(RequestAlgorithm algorithm);

// A new key through the GOST engine: parameter set A of its size (CryptoPro A
// for 256 bits, TC26 A for 512). Throws OpenSslError.
PrivateKey generateRequestKey(RequestAlgorithm algorithm);

// A PEM PKCS #10 request for the key's public key with the subject, signed
// with the key and the GOST R 34.11-2012 digest of its size. No extensions
// are asked for: the authority sets them. Throws OpenSslError.
std::string makeRequestPem(const PrivateKey& key, RequestAlgorithm algorithm, const RequestSubject& subject);

}  // namespace zv::pki
