#include "core/DialogViews.h"

#include "contracts/MessageCodes.h"

namespace zv::core {

dialogs::Shown<dialogs::CertificateView> viewOfEntry(const pki::Certificate&, std::int32_t) { return {}; }

dialogs::Shown<dialogs::CertificateView> viewOfEncoded(const std::uint8_t*, const std::uint32_t*, std::uint32_t count,
                                                       std::int32_t) {
    dialogs::Shown<dialogs::CertificateView> shown;
    if (count == 0) shown.error.messageCode = MsgCertificateNotFound;
    return shown;
}

dialogs::Shown<dialogs::TimestampView> viewOfToken(const std::uint8_t*, std::uint32_t, std::int32_t) { return {}; }

}  // namespace zv::core
