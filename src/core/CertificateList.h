#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "zvlib/CDateTime.h"

namespace zv::core {

// One row of the certificate list (the certificate dialog shows these).
struct CertificateEntry {
    std::u16string subject;        // simple display name of the subject
    std::u16string issuer;         // simple display name of the issuer
    std::u16string validTo;        // NotAfter, UTC, "2025.01.31 23:59:59"
    std::u16string validFrom;      // NotBefore, same form
    pki::Certificate certificate;  // a reference of the entry's own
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

// "%u.%.2u.%.2u %.2u:%.2u:%.2u" (year.month.day hour:minute:second) in UTC.
std::u16string formatCertificateTime(const Zarvena::CDateTime& time);

}  // namespace zv::core
