#include "ui/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace zv::ui {

namespace {
// The average width is that of the Latin letters, rounded, as dialog
// templates have always measured it; a font's own average can be far off.
int averageLetterWidth(const QFontMetrics& metrics) {
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    return width > 0 ? width : 1;
}
}  // namespace

DialogUnits::DialogUnits(const QFont& font)
    : avgCharWidth_(averageLetterWidth(QFontMetrics(font))), charHeight_(QFontMetrics(font).height()) {}

}  // namespace zv::ui
