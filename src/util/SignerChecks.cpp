/*
 * Checks the signer's certificate before a signing run. requireValidNow compares a time with the
 * certificate's validity period, prints both ends in UTC and throws when the time lies outside it.
 * keyNeedsPin looks up the certificate in the system store "My" and tells, from its key link,
 * whether the key lives on a token or in an encrypted key file.
 */
#include "util/SignerChecks.h"

#include <exception>
#include <string>

#include "batch/BatchError.h"
#include "pki/certificates/CertStore.h"
#include "pki/keys/KeyFile.h"
#include "pki/keys/KeyLink.h"
#include "pki/tokens/TokenUri.h"
#include "zvlib/WinError.h"

namespace zv::util {
namespace {

// The time is shown as day.month.year hours:minutes:seconds UTC; when gmtime_r fails, the text
// stays "?".
std::string utcText(const Zarvena::CDateTime& time) {
    const std::time_t seconds = static_cast<std::time_t>(time.unixSeconds());
    std::tm calendar{};
    char text[32] = "?";
    if (::gmtime_r(&seconds, &calendar) != nullptr)
        std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S UTC", &calendar);
    return text;
}

}  // namespace

void requireValidNow(const pki::Certificate& certificate, std::time_t now, std::ostream& err) {
    const Zarvena::CDateTime from = certificate.notBefore();
    const Zarvena::CDateTime to = certificate.notAfter();
    // Both ends count as valid, so a now equal to notBefore or to notAfter passes.
    const bool early = now < from.unixSeconds();
    const bool late = now > to.unixSeconds();
    if (!early && !late) return;
    err << (late ? "Срок действия сертификата подписи истек" : "Срок действия сертификата подписи еще не начался")
        << ": сертификат действителен с " << utcText(from) << " по " << utcText(to) << ".\n\n";
    // The same code is raised whether the certificate has expired or is not yet valid; only the
    // printed message tells the two apart.
    throw batch::BatchError(Zarvena::win::CERT_E_EXPIRED, "the signer's certificate is not valid now");
}

bool keyNeedsPin(const pki::Certificate& certificate) {
    try {
        const pki::CertStore my = pki::CertStore::openSystem("My", pki::StoreAccess::ExistingReadOnly);
        const pki::Certificate stored = my.findExisting(certificate.encoding());
        if (!stored || !stored.keyLink()) return false;
        if (pki::TokenUri::isTokenLink(*stored.keyLink())) return true;  // a token always asks
        return pki::KeyFile::load(pki::KeyLink::toPath(*stored.keyLink())).encrypted();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace zv::util
