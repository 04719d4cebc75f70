#include "ui/DialogEntries.h"
#include "ui/Viewers.h"

// Dialogs not drawn yet answer as if closed at once.
namespace zv::ui {

dialogs::CertificateChoiceResult showCertificateChoice(const dialogs::CertificateChoiceRequest&) { return {}; }

void showCertificateView(const dialogs::CertificateView&, std::int32_t, QWidget*) {}

}  // namespace zv::ui
