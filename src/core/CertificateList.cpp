/*
 * Builds the rows of the signing-certificate list. buildCertificateList opens the user's "My"
 * store and keeps each unexpired GOST certificate that has a key link. addTokenCertificates then
 * appends token certificates that pass the same test and are not already listed. entryFor fills
 * each row's names and validity texts and takes the certificate by value, so the row holds its own
 * reference. The store stays inside the list, so the store and the listed certificates are
 * released together.
 */
#include "core/CertificateList.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "pki/PkiError.h"
#include "pki/openssl/GostAlgorithms.h"
#include "zvlib/TextCodec.h"

namespace zv::core {

std::u16string formatCertificateTime(const Zarvena::CDateTime& time) {
    const std::time_t seconds = static_cast<std::time_t>(time.unixSeconds());
    std::tm utc{};
    // gmtime_r fails for times that struct tm cannot hold, and the text is then empty.
    if (::gmtime_r(&seconds, &utc) == nullptr) return {};
    char text[64];
    // The year is unpadded and every other part has two digits: 1738367999 seconds gives
    // "2025.01.31 23:59:59".
    std::snprintf(text, sizeof text, "%u.%.2u.%.2u %.2u:%.2u:%.2u", static_cast<unsigned>(utc.tm_year + 1900),
                  static_cast<unsigned>(utc.tm_mon + 1), static_cast<unsigned>(utc.tm_mday),
                  static_cast<unsigned>(utc.tm_hour), static_cast<unsigned>(utc.tm_min),
                  static_cast<unsigned>(utc.tm_sec));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

namespace {

// Not expired and GOST: the rules of the list.
bool signable(const pki::Certificate& cert, std::int64_t now) {
    // Because the test is >=, a certificate whose NotAfter equals now is still listed; a null
    // digest OID means the key algorithm is not GOST.
    return cert.notAfter().unixSeconds() >= now && pki::gostDigestOid(cert.publicKeyAlgorithmOid()) != nullptr;
}

CertificateEntry entryFor(pki::Certificate cert) {
    CertificateEntry entry;
    entry.subject = cert.simpleDisplayName(pki::NameOf::Subject);
    entry.issuer = cert.simpleDisplayName(pki::NameOf::Issuer);
    entry.validTo = formatCertificateTime(cert.notAfter());
    entry.validFrom = formatCertificateTime(cert.notBefore());
    entry.certificate = std::move(cert);
    return entry;
}

}  // namespace

std::uint32_t buildCertificateList(CertificateList& list) {
    // Resetting first means that a failure to open the store returns an empty list, and any
    // earlier entries and store are already released.
    list = CertificateList();
    try {
        list.store = pki::CertStore::openSystem("My", pki::StoreAccess::ExistingReadOnly);
    } catch (const pki::PkiError& e) {
        return e.code();
    }
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (pki::Certificate& cert : list.store.certificates()) {
        // Store certificates without a private-key link are skipped; token certificates are not
        // held to this test.
        if (!signable(cert, now) || !cert.keyLink()) continue;
        list.entries.push_back(entryFor(std::move(cert)));
    }
    return 0;
}

void addTokenCertificates(CertificateList& list) {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (pki::TokenSigningCertificate& onToken : pki::tokenSigningCertificates()) {
        if (!signable(onToken.certificate, now)) continue;
        const auto& der = onToken.certificate.encoding();
        // Duplicates are found by comparing the full encoded bytes, so a token certificate that is
        // already in "My" appears only once.
        const auto listed = [&der](const CertificateEntry& entry) { return entry.certificate.encoding() == der; };
        if (std::any_of(list.entries.begin(), list.entries.end(), listed)) continue;
        // A copy is taken here because onToken is moved into entry.token just below, so these two
        // steps must stay in this order.
        CertificateEntry entry = entryFor(onToken.certificate);
        // In front, where the narrow column does not cut it off.
        entry.subject = u"[" + Zarvena::text::utf8ToUtf16(onToken.tokenLabel) + u"] " + entry.subject;
        entry.token = std::move(onToken);
        list.entries.push_back(std::move(entry));
    }
}

}  // namespace zv::core
