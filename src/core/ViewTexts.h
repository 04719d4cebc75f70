#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv::core {

// The field names and status texts of the certificate and time-stamp
// viewers, in the catalogue's two languages.
enum class ViewText {
    // General
    Subject,
    Issuer,
    ValidFrom,
    ValidTo,
    SerialNumber,
    PublicKeyAlgorithm,
    SignatureAlgorithm,
    Inn,
    LegalEntityInn,
    Ogrn,
    Ogrnip,
    Snils,
    KeyUsage,
    // Details
    Version,
    PublicKey,
    Thumbprint,
    Critical,  // appended to a critical extension's name
    // Time stamp
    Time,
    TsaName,
    Policy,
    HashAlgorithm,
    Accuracy,
    Nonce,
    // What cannot be shown
    Unreadable,
    // Path statuses
    StatusOk,
    StatusRevoked,
    StatusNotTimeValid,
    StatusNotTimeNested,
    StatusBadSignature,
    StatusUntrustedRoot,
    StatusPartialChain,
    StatusCyclic,
    StatusNotValidForUsage,
    StatusBadConstraints,
    StatusWeakSignature,
    StatusRevocationUnknown,
    StatusRevocationOffline,
    StatusNoPath,
};

// The text in `language` (1 Russian, any other value English).
const char16_t* viewText(ViewText text, std::int32_t language);

// A GOST algorithm's name, e.g. "GOST R 34.10-2012 256-bit", for a public
// key, signature or digest algorithm's dotted OID; empty for any other.
std::u16string gostAlgorithmName(std::string_view oid, std::int32_t language);

}  // namespace zv::core
