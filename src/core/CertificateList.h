#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/tokens/TokenCertificates.h"
#include "zvlib/CDateTime.h"

namespace zv::core {

// One row of the certificate list (the certificate dialog shows these).
struct CertificateEntry {
    std::u16string subject;        // simple display name of the subject
    std::u16string issuer;         // simple display name of the issuer
    std::u16string validTo;        // NotAfter, UTC, "2025.01.31 23:59:59"
    std::u16string validFrom;      // NotBefore, same form
    pki::Certificate certificate;  // a reference of the entry's own
    // A certificate on a token not yet in "My": linked there when chosen.
    std::optional<pki::TokenSigningCertificate> token;
};

// The user's signing certificates and the store they came from.
// Dropping it frees every certificate and closes the store.
struct CertificateList {
    pki::CertStore store;
    std::vector<CertificateEntry> entries;
};

// Lists the certificates of the user's "My" store (opened read-only; it must
// exist), in the store's order, that
//   - have not expired (NotAfter not earlier than now; NotBefore is not looked at),
//   - carry one of the three GOST public-key algorithms,
//   - have a link to a private key.
// Returns 0, or the system error when the store cannot be opened (the list
// is then empty).
std::uint32_t buildCertificateList(CertificateList& list);

// Adds the certificates of the present tokens that the list does not hold
// yet (by their bytes), under the same rules, their subject preceded by the
// token's label in brackets. No module or token: nothing added.
void addTokenCertificates(CertificateList& list);

// "%u.%.2u.%.2u %.2u:%.2u:%.2u" (year.month.day hour:minute:second) in UTC.
std::u16string formatCertificateTime(const Zarvena::CDateTime& time);

}  // namespace zv::core
