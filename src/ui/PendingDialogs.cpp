#include "ui/DialogEntries.h"
#include "ui/Viewers.h"

// Dialogs not drawn yet answer as if closed at once.
namespace zv::ui {

bool showStatusDialog(const dialogs::StatusRequest&) { return false; }

std::int32_t showPropertiesDialog(const dialogs::PropertiesRequest&) { return 0; }

void showTimestampView(const dialogs::TimestampView&, std::int32_t, QWidget*) {}

void showErrorReport(const dialogs::ErrorReport&, std::int32_t, QWidget*) {}

}  // namespace zv::ui
