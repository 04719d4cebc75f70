#include "contracts/CoreDialogs.h"

#include <QtGlobal>

#include "ui/DialogEntries.h"
#include "ui/DialogRunner.h"

namespace {

class QtCoreDialogs final : public zv::dialogs::ICoreDialogs {
public:
    zv::dialogs::AboutResult showAbout(const zv::dialogs::AboutRequest& request) override {
        return zv::ui::showAboutDialog(request);
    }
    zv::dialogs::CertificateChoiceResult chooseCertificate(
        const zv::dialogs::CertificateChoiceRequest& request) override {
        return zv::ui::showCertificateChoice(request);
    }
    bool showValidationStatus(const zv::dialogs::StatusRequest& request) override {
        return zv::ui::showStatusDialog(request);
    }
    std::int32_t showSignatureProperties(const zv::dialogs::PropertiesRequest& request) override {
        return zv::ui::showPropertiesDialog(request);
    }
    std::optional<std::u16string> promptPin(const zv::dialogs::PinRequest& request) override {
        return zv::ui::showPinDialog(request);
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
