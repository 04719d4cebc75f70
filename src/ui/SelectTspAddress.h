#pragma once

#include <QString>

#include "zvlib/Export.h"

class QWidget;

// Shows the current user's time-stamp service list for choosing one. Returns
// 1 with the chosen address in `address` when the user pressed "Select"; 0
// when cancelled or when the dialog could not be shown, `address` untouched.
ZV_EXPORT int SelectTSPAddress(QWidget* parent, QString& address);
