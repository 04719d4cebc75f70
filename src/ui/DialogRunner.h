#pragma once

#include <cstdint>

class QDialog;
class QWidget;

namespace zv::ui {

// Callers such as the host have no Qt application of their own: the first
// dialog makes one on the calling thread and keeps it for the life of the
// process. False when the process has a non-GUI application already.
bool ensureApplication();

// Shows `dialog` modally over the native window `parent` (0: none) and
// returns exec()'s result. Every dialog of the library goes through here so
// that the parent rule and the scripted run below apply to all of them.
int runDialog(QDialog& dialog, std::uintptr_t parent);

}  // namespace zv::ui
