#pragma once

#include <QFont>
#include <QRect>

namespace zv::ui {

// Dialog layouts are given in dialog units: a quarter of the font's average
// character width across, an eighth of its character height down, so a
// dialog keeps its proportions whatever font the desktop uses.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int avgCharWidth, int charHeight) : avgCharWidth_(avgCharWidth), charHeight_(charHeight) {}

    int x(int du) const { return du * avgCharWidth_ / 4; }
    int y(int du) const { return du * charHeight_ / 8; }
    QRect rect(int left, int top, int width, int height) const { return QRect(x(left), y(top), x(width), y(height)); }

    int avgCharWidth() const { return avgCharWidth_; }
    int charHeight() const { return charHeight_; }

private:
    int avgCharWidth_;
    int charHeight_;
};

}  // namespace zv::ui
