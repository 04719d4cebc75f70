#include "ui/DialogEntries.h"

// Dialogs not drawn yet answer as if closed at once.
namespace zv::ui {

dialogs::CertificateChoiceResult showCertificateChoice(const dialogs::CertificateChoiceRequest&) { return {}; }

bool showStatusDialog(const dialogs::StatusRequest&) { return false; }

std::int32_t showPropertiesDialog(const dialogs::PropertiesRequest&) { return 0; }

}  // namespace zv::ui
