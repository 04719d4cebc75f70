#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pki/tsp/TspClient.h"
#include "zvlib/CDateTime.h"
#include "zvlib/Export.h"

namespace zv::pki::cades {

// The fields of a token's TSTInfo, as a viewer shows them.
struct TimeStampFields {
    std::string serialNumber;          // upper-case hexadecimal
    Zarvena::CDateTime time;           // UTC, with the token's fraction of a second
    std::string policy;                // dotted object identifier
    std::string tsaName;               // the TSA's name as text; empty when the token names none
    std::string imprintAlgorithm;      // dotted object identifier
    std::string imprintAlgorithmName;  // OpenSSL's long name; empty when unknown
    std::vector<std::uint8_t> imprint;
    std::string nonce;     // upper-case hexadecimal; empty when absent
    std::string accuracy;  // e.g. "1 s 500 ms"; empty when absent
    bool ordering = false;
};

// What checking a token against the data it stamps found.
enum class TokenCheck {
    Valid,
    ImprintMismatch,  // issued for other data, or with another digest
    BadSignature,     // the TSA's signature (or its signing-certificate attribute) does not hold
    Untrusted,        // the TSA's certificate does not chain to a trusted root at the token's time
};

// An RFC 3161 TimeStampToken (a CMS SignedData over a TSTInfo), as imported
// from DER. Copying is not allowed; moving is.
class ZV_EXPORT TimeStampToken {
public:
    // Throws CadesError(TSP_E_BAD_TOKEN) unless the bytes are exactly one
    // token with a readable generation time.
    static TimeStampToken import(std::span<const std::uint8_t> der);

    ~TimeStampToken();
    TimeStampToken(TimeStampToken&&) noexcept;
    TimeStampToken& operator=(TimeStampToken&&) noexcept;
    TimeStampToken(const TimeStampToken&) = delete;
    TimeStampToken& operator=(const TimeStampToken&) = delete;

    // The token's DER, as imported.
    const std::vector<std::uint8_t>& encoding() const;
    // The generation time (UTC).
    Zarvena::CDateTime time() const;
    TimeStampFields fields() const;
    // One "Label: value" line per field, for a viewer.
    std::string description() const;

    // Checks that the token stamps `data` hashed with the digest `digestNid`,
    // that the TSA's signature holds and that the TSA's certificate (usage
    // time stamping) chains to one of trust's roots at the token's time
    // (trust's intermediates and the token's own certificates may help).
    TokenCheck check(int digestNid, std::span<const std::uint8_t> data, const tsp::TspTrust& trust) const;

private:
    struct Impl;
    explicit TimeStampToken(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zv::pki::cades
