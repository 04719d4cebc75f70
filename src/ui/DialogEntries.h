#pragma once

#include <optional>
#include <string>

#include "contracts/CoreDialogs.h"

// One function per dialog of the core; the library's ICoreDialogs object
// hands each request to its function on the GUI thread.
namespace zv::ui {

dialogs::AboutResult showAboutDialog(const dialogs::AboutRequest& request);
dialogs::CertificateChoiceResult showCertificateChoice(const dialogs::CertificateChoiceRequest& request);
bool showStatusDialog(const dialogs::StatusRequest& request);
std::int32_t showPropertiesDialog(const dialogs::PropertiesRequest& request);
std::optional<std::u16string> showPinDialog(const dialogs::PinRequest& request);

}  // namespace zv::ui
