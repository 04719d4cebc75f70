/*
 * Adapts the viewer requests to the describe functions. An entry is shown without extra
 * certificates, and encoded certificates and tokens pass through unchanged together with their
 * message codes.
 */
#include "core/DialogViews.h"

#include "core/CertificateView.h"
#include "core/TimestampView.h"

namespace zv::core {

dialogs::Shown<dialogs::CertificateView> viewOfEntry(const pki::Certificate& certificate, std::int32_t language) {
    dialogs::Shown<dialogs::CertificateView> shown;
    // No extra certificates are given, so the path is built from the user's stores alone.
    shown.view = describeCertificate(certificate, {}, language);
    return shown;
}

dialogs::Shown<dialogs::CertificateView> viewOfEncoded(const std::uint8_t* certificates, const std::uint32_t* lengths,
                                                       std::uint32_t count, std::int32_t language) {
    return describeEncodedCertificates(certificates, lengths, count, language);
}

dialogs::Shown<dialogs::TimestampView> viewOfToken(const std::uint8_t* token, std::uint32_t length,
                                                   std::int32_t language) {
    return describeTimestamp(token, length, language);
}

}  // namespace zv::core
