/*
 * Turns a certificate, or a run of DER encodings, into the viewer's CertificateView.
 * describeEncodedCertificates splits the bytes by the given lengths and decodes each one. It
 * passes the first to describeCertificate and the rest as extra path material. describeCertificate
 * fills the title and the general and detail fields, then describePath adds the path and its
 * status to the same view. Decoding failures come back as message codes inside Shown instead of
 * escaping as exceptions.
 */
#include "core/CertificateView.h"

#include <span>

#include "contracts/MessageCodes.h"
#include "core/CertificateFields.h"
#include "core/CertificatePath.h"
#include "core/ViewTexts.h"
#include "pki/PkiError.h"
#include "zvlib/BoundaryGuard.h"
#include "zvlib/WinError.h"

namespace zv::core {

dialogs::CertificateView describeCertificate(const pki::Certificate& certificate,
                                             const std::vector<pki::Certificate>& extraCertificates,
                                             std::int32_t language) {
    dialogs::CertificateView view;
    // An unreadable certificate gets only a title and a no-path status; the field lists and the
    // path stay empty.
    if (!certificate) {
        view.title = viewText(ViewText::Unreadable, language);
        view.pathStatus = viewText(ViewText::StatusNoPath, language);
        return view;
    }
    view.title = certificate.simpleDisplayName(pki::NameOf::Subject);
    view.general = generalFields(certificate, language);
    view.details = detailFields(certificate, language);
    describePath(certificate, extraCertificates, language, view);
    return view;
}

dialogs::Shown<dialogs::CertificateView> describeEncodedCertificates(const std::uint8_t* bytes,
                                                                     const std::uint32_t* lengths, std::uint32_t count,
                                                                     std::int32_t language) {
    using Shown = dialogs::Shown<dialogs::CertificateView>;
    if (count == 0) return Shown{std::nullopt, {MsgCertificateNotFound, 0}};
    if (bytes == nullptr || lengths == nullptr) return Shown{};
    return zv::guardBoundary<pki::PkiError>(
        [&] {
            std::vector<pki::Certificate> certificates;
            certificates.reserve(count);
            // Encodings lie end to end: with lengths {900, 1200} the first is bytes 0..899 and the
            // second is bytes 900..2099.
            std::size_t offset = 0;
            for (std::uint32_t i = 0; i < count; ++i) {
                certificates.push_back(pki::Certificate::decode(std::span(bytes + offset, lengths[i])));
                offset += lengths[i];
            }
            // Copied before the erase, which shifts the others down; count is above zero here, so
            // front always exists.
            const pki::Certificate first = certificates.front();
            certificates.erase(certificates.begin());
            return Shown{describeCertificate(first, certificates, language), {}};
        },
        [](const zv::BoundaryFailure& failure) {
            // Running out of memory is reported apart from every other decoding failure, which
            // reads as an incorrect certificate with the failure's code.
            if (failure.kind == zv::FailureKind::OutOfMemory) return Shown{std::nullopt, {MsgMemory, failure.code}};
            return Shown{std::nullopt, {MsgCertificateIncorrect, failure.code}};
        },
        {Zarvena::win::E_OUTOFMEMORY, Zarvena::win::CRYPT_E_ASN1_BADTAG});
}

}  // namespace zv::core
