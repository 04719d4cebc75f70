#pragma once

#include "contracts/CoreDialogs.h"

namespace zv::core {

// The dialogs library, bound through the installation record at the first
// dialog; null when it cannot be bound or the process cannot show windows.
// Nothing else in the core loads the GUI toolkit.
dialogs::ICoreDialogs* boundDialogs();

// Makes the dialogs' PIN prompt the key layer's prompt when no other is
// installed; the library is bound only when a PIN is actually asked for.
void offerDialogPinPrompt();

}  // namespace zv::core
