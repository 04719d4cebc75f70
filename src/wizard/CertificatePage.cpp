/*
 * Page for choosing the certificate. CertificatePageLogic keeps the DER in model_.settings.Cert,
 * and on next() it replaces the model's PIN with the text of the PIN edit. CertificateView builds
 * the widgets and takes certificates from the personal store, from tokens, or from a key container
 * file. Each successful choice goes through take(), which stores the bytes, refreshes the rows
 * from logic_.display() and tells the wizard the state changed.
 */
#include "wizard/CertificatePage.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pki/keys/Cleanse.h"
#include "pki/tokens/TokenCertificates.h"
#include "ui/DialogRunner.h"
#include "ui/DialogUnits.h"
#include "wizard/CertificateActions.h"
#include "wizard/ContainerChoice.h"
#include "wizard/PageView.h"
#include "wizard/PageViews.h"
#include "wizard/StoreCertificateDialog.h"

namespace zv::wizard {

std::u16string CertificatePageLogic::title() const {
    // The title depends on the wizard's mode.
    return model_.mode == Mode::Sign ? u"Выбор сертификата подписи" : u"Выбор сертификата для проверки подписи";
}

std::u16string CertificatePageLogic::subtitle() const {
    return model_.mode == Mode::Sign
               ? u"Укажите сертификат, на котором будет создана подпись. Сертификат должен иметь ссылку на закрытый "
                 u"ключ"
               : u"Укажите сертификат лица, ЭП которого следует проверить. Также можно задать проверку всех ЭЦП в "
                 u"выбранных документах.";
}

// The PIN is read only when the page is left forward. The model's old PIN is wiped before the new
// one replaces it. next() always returns true, so nothing on this page blocks Next.
bool CertificatePageLogic::next() {
    if (pinSource_) {
        model_.wipePin();
        model_.pin = pinSource_();
    }
    return true;
}

// redisplay() runs here so that display() already describes the new bytes when the view's
// refresh() reads it.
void CertificatePageLogic::setCertificate(std::vector<std::uint8_t> der) {
    model_.settings.Cert = std::move(der);
    redisplay();
}

namespace {

QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }

class CertificateView : public PageView {
public:
    CertificateView(WizardModel& model, MessageSink& messages) : logic_(model, messages), messages_(messages) {
        setObjectName(QStringLiteral("certificatePage"));
        const ui::DialogUnits du(font());
        setMinimumSize(du.x(317), du.y(143));

        label(QStringLiteral("Выберите сертификат для подписи документов:"), du.rect(21, 4, 280, 8));
        label(QStringLiteral("Кому выдан:"), du.rect(21, 20, 50, 8));
        subject_ = readOnly(QStringLiteral("subject"), du.rect(72, 18, 140, 12));
        label(QStringLiteral("Кем выдан:"), du.rect(21, 36, 50, 8));
        issuer_ = readOnly(QStringLiteral("issuer"), du.rect(72, 34, 140, 12));

        validity_ = new QPlainTextEdit(this);
        validity_->setObjectName(QStringLiteral("validity"));
        validity_->setReadOnly(true);
        validity_->setGeometry(du.rect(21, 50, 191, 52));

        const auto button = [&](const QString& name, const QString& text, const QRect& at) {
            auto* made = new QPushButton(text, this);
            made->setObjectName(name);
            made->setGeometry(at);
            return made;
        };
        auto* fromStore =
            button(QStringLiteral("chooseFromStore"), QStringLiteral("Выбрать из хранилища"), du.rect(218, 17, 97, 14));
        fromContainer_ = button(QStringLiteral("chooseFromContainer"), QStringLiteral("Выбрать из контейнера"),
                                du.rect(218, 34, 97, 14));
        show_ = button(QStringLiteral("showCertificate"), QStringLiteral("Показать сертификат..."),
                       du.rect(218, 51, 97, 14));

        label(QStringLiteral("PIN-код закрытого ключа (если требуется):"), du.rect(21, 108, 200, 8));
        pin_ = new QLineEdit(this);
        pin_->setObjectName(QStringLiteral("pin"));
        pin_->setEchoMode(QLineEdit::Password);
        pin_->setGeometry(du.rect(21, 118, 130, 12));
        // The source reads the edit at call time, so next() gets whatever is typed when the user
        // leaves the page.
        logic_.setPinSource([this] { return pin_->text().toStdU16String(); });

        connect(fromStore, &QPushButton::clicked, this, [this] {
            // A cancelled choice or a store that cannot be opened yields nullopt, and the current
            // certificate stays.
            if (auto der = chooseFromStore(this, messages_)) take(std::move(*der));
        });
        connect(fromContainer_, &QPushButton::clicked, this, [this] { chooseContainer(); });
        connect(show_, &QPushButton::clicked, this, [this] { showCertificate(this, logic_.certificate()); });
    }

    // The PIN does not outlive the page.
    ~CertificateView() override { pin_->clear(); }
    CertificateView(const CertificateView&) = delete;
    CertificateView& operator=(const CertificateView&) = delete;

    PageLogic& logic() override { return logic_; }

    // Moving the cursor to 0 shows the start of a long name rather than its end. The viewer button
    // follows canShow.
    void refresh() override {
        const CertificateDisplay& display = logic_.display();
        subject_->setText(qt(display.subject));
        subject_->setCursorPosition(0);
        issuer_->setText(qt(display.issuer));
        issuer_->setCursorPosition(0);
        validity_->setPlainText(qt(display.validity));
        show_->setEnabled(display.canShow);
    }

private:
    void label(const QString& text, const QRect& at) { (new QLabel(text, this))->setGeometry(at); }
    QLineEdit* readOnly(const QString& name, const QRect& at) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setGeometry(at);
        return edit;
    }

    // The order matters: the logic stores the bytes first, so refresh() and the wizard both see
    // the new certificate.
    void take(std::vector<std::uint8_t> der) {
        logic_.setCertificate(std::move(der));
        refresh();
        notifyStateChanged();
    }

    // One choice at a time: the button stays off while the dialogs and the
    // import run. With tokens present their certificates come first, a
    // file a button away.
    void chooseContainer() {
        // Returns at once while a choice is already running, because the button was turned off
        // below.
        if (!fromContainer_->isEnabled()) return;
        fromContainer_->setEnabled(false);
        ContainerChoice choice(messages_);
        std::optional<std::vector<std::uint8_t>> der;
        bool fromFile = true;
        // With no token certificates, fromFile stays true and the file dialog opens directly. If
        // the token dialog is cancelled, fromFile is false and nothing changes. If it ends with
        // kFromFile, the file dialog follows.
        if (auto onTokens = pki::tokenSigningCertificates(); !onTokens.empty()) {
            StoreCertificateList list(std::move(onTokens));
            StoreCertificateDialog dialog(list, this, true);
            const int result = ui::runDialog(dialog, 0);
            fromFile = result == StoreCertificateDialog::kFromFile;
            if (result == QDialog::Accepted && list.selectedOnToken() != nullptr)
                der = choice.openOnToken(*list.selectedOnToken());
        }
        if (fromFile) der = chooseContainerFile(choice);
        if (der) take(std::move(*der));
        // The button comes back whether or not a certificate was taken.
        fromContainer_->setEnabled(true);
    }

    // Returns nullopt when no file is chosen. The PIN is copied from the edit, and WipeOnExit
    // wipes that copy when the function returns, whatever open() returns.
    std::optional<std::vector<std::uint8_t>> chooseContainerFile(ContainerChoice& choice) {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Выберите ключевой контейнер"), QString(),
                                         QStringLiteral("Ключевые контейнеры (*.pem *.key *.p12 *.pfx)"));
        if (file.isEmpty()) return std::nullopt;
        std::u16string pin = pin_->text().toStdU16String();
        const pki::WipeOnExit<std::u16string> wipePin(pin);
        return choice.open(std::filesystem::path(file.toStdString()), pin);
    }

    CertificatePageLogic logic_;
    MessageSink& messages_;
    QLineEdit* subject_ = nullptr;
    QLineEdit* issuer_ = nullptr;
    QPlainTextEdit* validity_ = nullptr;
    QPushButton* fromContainer_ = nullptr;
    QPushButton* show_ = nullptr;
    QLineEdit* pin_ = nullptr;
};

}  // namespace

// The page's factory, which gives the view its own logic over the shared model and message sink.
std::unique_ptr<PageView> makeCertificateView(WizardModel& model, MessageSink& messages) {
    return std::make_unique<CertificateView>(model, messages);
}

}  // namespace zv::wizard
