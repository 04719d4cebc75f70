#include "wizard/CertificateActions.h"

#include "core/CertificateView.h"
#include "pki/PkiError.h"
#include "pki/certificates/CertStore.h"
#include "ui/CertificateViewer.h"
#include "ui/DialogRunner.h"
#include "wizard/MessageSink.h"
#include "wizard/StoreCertificateDialog.h"

namespace zv::wizard {

std::optional<std::vector<std::uint8_t>> chooseFromStore(QWidget* parent, MessageSink& messages) {
    pki::CertStore store;
    try {
        store = pki::CertStore::openSystem("My", pki::StoreAccess::ExistingReadOnly);
    } catch (const pki::PkiError&) {
        messages.show({Message::Icon::Error, u"Не удалось открыть хранилище."});
        return std::nullopt;
    }
    StoreCertificateList list(store.certificates());
    StoreCertificateDialog dialog(list, parent);
    if (ui::runDialog(dialog, 0) != QDialog::Accepted) return std::nullopt;
    const pki::Certificate* picked = list.selectedCertificate();
    if (picked == nullptr) return std::nullopt;
    // The bytes are enough: the store keeps the key link under the
    // certificate's thumbprint, and the engine finds the key from there.
    return picked->encoding();
}

void showCertificate(QWidget* parent, const std::vector<std::uint8_t>& der) {
    pki::Certificate certificate;
    try {
        certificate = pki::Certificate::decode(der);
    } catch (const pki::PkiError&) {
        return;  // the page disables the button without a certificate
    }
    constexpr std::int32_t kRussian = 1;
    ui::CertificateViewer viewer(core::describeCertificate(certificate, {}, kRussian), kRussian, parent);
    viewer.setWindowTitle(QStringLiteral("Просмотр сертификата"));
    ui::runDialog(viewer, 0);
}

}  // namespace zv::wizard
