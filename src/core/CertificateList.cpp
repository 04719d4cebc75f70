#include "core/CertificateList.h"

#include <cstdio>
#include <ctime>

#include "pki/PkiError.h"
#include "pki/openssl/GostAlgorithms.h"

namespace zv::core {

std::u16string formatCertificateTime(const Zarvena::CDateTime& time) {
    const std::time_t seconds = static_cast<std::time_t>(time.unixSeconds());
    std::tm utc{};
    if (::gmtime_r(&seconds, &utc) == nullptr) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%u.%.2u.%.2u %.2u:%.2u:%.2u", static_cast<unsigned>(utc.tm_year + 1900),
                  static_cast<unsigned>(utc.tm_mon + 1), static_cast<unsigned>(utc.tm_mday),
                  static_cast<unsigned>(utc.tm_hour), static_cast<unsigned>(utc.tm_min),
                  static_cast<unsigned>(utc.tm_sec));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::uint32_t buildCertificateList(CertificateList& list) {
    list = CertificateList();
    try {
        list.store = pki::CertStore::openSystem("My", pki::StoreAccess::ExistingReadOnly);
    } catch (const pki::PkiError& e) {
        return e.code();
    }
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (pki::Certificate& cert : list.store.certificates()) {
        if (cert.notAfter().unixSeconds() < now) continue;
        if (pki::gostDigestOid(cert.publicKeyAlgorithmOid()) == nullptr) continue;
        if (!cert.keyLink()) continue;
        CertificateEntry entry;
        entry.subject = cert.simpleDisplayName(pki::NameOf::Subject);
        entry.issuer = cert.simpleDisplayName(pki::NameOf::Issuer);
        entry.validTo = formatCertificateTime(cert.notAfter());
        entry.validFrom = formatCertificateTime(cert.notBefore());
        entry.certificate = std::move(cert);
        list.entries.push_back(std::move(entry));
    }
    return 0;
}

}  // namespace zv::core
