#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pki/chain/X509Ref.h"

namespace zv::pki {

// Where the revocation status of an element came from.
enum class RevocationSource {
    NotChecked,  // outside the requested scope, or a self-signed top
    Ocsp,        // an OCSP response decided (revocationData holds it)
    Crl,         // a CRL decided (revocationData holds it)
    Unknown,     // checked, but no usable answer was found
};

// One source that was asked and gave no usable answer.
struct RevocationFailure {
    std::string source;      // the URL, or "supplied OCSP response" / "supplied CRL"
    std::uint32_t code = 0;  // an OCSP_E_* code (facility 529)
    std::string text;
};

// One certificate of a built chain.
struct ChainElement {
    X509Ref certificate;
    std::vector<std::uint8_t> der;
    std::uint32_t errorStatus = 0;  // TrustStatus bits of this element
    RevocationSource revocationSource = RevocationSource::NotChecked;
    // The DER OCSPResponse or CRL that decided the revocation status.
    std::vector<std::uint8_t> revocationData;
    std::vector<RevocationFailure> revocationFailures;
};

}  // namespace zv::pki
