#pragma once

#include <QPixmap>
#include <cstdint>

namespace zv::ui {

// The signature status pictures, by the number the core puts in a request
// (30x30 icons, their 16x16 small forms and the red tags). Painted here, so
// they stay sharp whatever the theme. A null pixmap for an unknown number.
QPixmap statusIcon(std::uint32_t id);

}  // namespace zv::ui
