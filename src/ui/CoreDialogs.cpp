#include "contracts/CoreDialogs.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>
#include <cstdio>

#include "ui/DialogEntries.h"
#include "ui/DialogRunner.h"

namespace {

// Widgets live on the thread that made the application. A request from
// another thread (a signing worker asking for a PIN) is answered as if the
// dialog was closed: nothing there may touch a window.
template <typename Result, typename Show>
Result onGuiThread(Result closed, Show&& show) {
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        std::fputs("zvpdfui: a dialog was asked for outside the GUI thread\n", stderr);
        return closed;
    }
    return show();
}

class QtCoreDialogs final : public zv::dialogs::ICoreDialogs {
public:
    zv::dialogs::AboutResult showAbout(const zv::dialogs::AboutRequest& request) override {
        return onGuiThread(zv::dialogs::AboutResult{}, [&] { return zv::ui::showAboutDialog(request); });
    }
    zv::dialogs::CertificateChoiceResult chooseCertificate(
        const zv::dialogs::CertificateChoiceRequest& request) override {
        return onGuiThread(zv::dialogs::CertificateChoiceResult{},
                           [&] { return zv::ui::showCertificateChoice(request); });
    }
    bool showValidationStatus(const zv::dialogs::StatusRequest& request) override {
        return onGuiThread(false, [&] { return zv::ui::showStatusDialog(request); });
    }
    std::int32_t showSignatureProperties(const zv::dialogs::PropertiesRequest& request) override {
        return onGuiThread(std::int32_t{0}, [&] { return zv::ui::showPropertiesDialog(request); });
    }
    std::optional<std::u16string> promptPin(const zv::dialogs::PinRequest& request) override {
        return onGuiThread(std::optional<std::u16string>{}, [&] { return zv::ui::showPinDialog(request); });
    }
};

// Without a platform named and without a display to connect to, making the
// application would end the process; such a process shows no windows.
bool canShowWindows() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

}  // namespace

zv::dialogs::ICoreDialogs* GetCoreDialogs() {
    static QtCoreDialogs dialogs;
    if (!canShowWindows() || !zv::ui::ensureApplication()) return nullptr;
    return &dialogs;
}
