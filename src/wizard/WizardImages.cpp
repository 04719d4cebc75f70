/*
 * Paints the wizard's artwork with QPainter at run time: the tall watermark for cover pages, the
 * square header picture, and the cover title font. Both pictures use two helpers. drawSheet draws
 * a page with a folded corner and text lines, and drawSeal draws a round seal with ribbons and a
 * check mark. Each helper scales from the box or radius it is given, so the art fits any size, and
 * all colours come from the four constants.
 */
#include "wizard/WizardImages.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

namespace zv::wizard {
namespace {

const QColor kDeepBlue(0x1d, 0x4e, 0x89);
const QColor kSoftBlue(0xa9, 0xc8, 0xec);
const QColor kPaleBlue(0xe6, 0xf0, 0xfb);
const QColor kSeal(0xb2, 0x2d, 0x2d);

// A sheet with a folded corner and a few text lines, in `box`.
void drawSheet(QPainter& painter, const QRectF& box) {
    // The fold is 28% of the width. For example, a 56-pixel-wide sheet gets a corner cut of 15.68
    // pixels.
    const qreal fold = box.width() * 0.28;
    QPainterPath sheet;
    sheet.moveTo(box.topLeft());
    sheet.lineTo(box.right() - fold, box.top());
    sheet.lineTo(box.right(), box.top() + fold);
    sheet.lineTo(box.bottomRight());
    sheet.lineTo(box.bottomLeft());
    sheet.closeSubpath();
    // The pen width scales with the sheet but never drops under one pixel, so small pictures keep
    // an outline.
    painter.setPen(QPen(kDeepBlue.darker(115), std::max<qreal>(1.0, box.width() / 60)));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet);

    // Drawn after the sheet, so the triangle covers the sheet's fill at the cut corner.
    QPainterPath corner;
    corner.moveTo(box.right() - fold, box.top());
    corner.lineTo(box.right() - fold, box.top() + fold);
    corner.lineTo(box.right(), box.top() + fold);
    corner.closeSubpath();
    painter.setBrush(kPaleBlue);
    painter.drawPath(corner);

    painter.setPen(QPen(kSoftBlue, std::max<qreal>(1.0, box.height() / 40), Qt::SolidLine, Qt::RoundCap));
    const qreal left = box.left() + box.width() * 0.14;
    const int lines = 5;
    for (int i = 0; i < lines; ++i) {
        // Lines sit at 34, 44, 54, 64 and 74% of the height. The last one ends 45% short of the
        // right edge instead of 14%.
        const qreal y = box.top() + box.height() * (0.34 + 0.1 * i);
        const qreal right = box.right() - box.width() * (i == lines - 1 ? 0.45 : 0.14);
        painter.drawLine(QPointF(left, y), QPointF(right, y));
    }
}

// A round seal with a ribbon and a check mark, centred on `centre`.
void drawSeal(QPainter& painter, const QPointF& centre, qreal radius) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSeal.darker(120));
    // Two mirrored ribbons are drawn before the face so that the face covers their upper ends.
    for (const qreal side : {-1.0, 1.0}) {
        QPainterPath ribbon;
        ribbon.moveTo(centre + QPointF(side * radius * 0.25, radius * 0.6));
        ribbon.lineTo(centre + QPointF(side * radius * 0.75, radius * 1.7));
        ribbon.lineTo(centre + QPointF(side * radius * 0.45, radius * 1.5));
        ribbon.lineTo(centre + QPointF(side * radius * 0.25, radius * 1.8));
        ribbon.lineTo(centre + QPointF(side * radius * 0.05, radius * 0.7));
        ribbon.closeSubpath();
        painter.drawPath(ribbon);
    }
    // The gradient centre is moved up and left of the seal's centre, so the face looks lit from
    // the top left.
    QRadialGradient face(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.4);
    face.setColorAt(0, kSeal.lighter(135));
    face.setColorAt(1, kSeal.darker(110));
    painter.setBrush(face);
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 170), std::max<qreal>(1.0, radius / 9)));
    painter.drawEllipse(centre, radius * 0.78, radius * 0.78);
    QPainterPath check;
    check.moveTo(centre + QPointF(-radius * 0.38, 0));
    check.lineTo(centre + QPointF(-radius * 0.1, radius * 0.3));
    check.lineTo(centre + QPointF(radius * 0.42, -radius * 0.3));
    painter.setPen(QPen(Qt::white, std::max<qreal>(1.5, radius / 5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
}

}  // namespace

QPixmap watermarkImage(const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    // A diagonal gradient from the top-left corner to the bottom-right one.
    QLinearGradient band(0, 0, w, h);
    band.setColorAt(0, kDeepBlue);
    band.setColorAt(0.55, kDeepBlue.lighter(140));
    band.setColorAt(1, kSoftBlue);
    painter.fillRect(QRectF(0, 0, w, h), band);

    // Soft arcs across the band.
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        // Alpha grows by 10 per arc, from 28 to 58, and the radius by 35% of the width. All arcs
        // are centred left of and below the pixmap, so only their curves cross it.
        painter.setPen(QPen(QColor(255, 255, 255, 28 + 10 * i), w / 40));
        const qreal r = w * (0.9 + 0.35 * i);
        painter.drawEllipse(QPointF(-w * 0.2, h * 1.05), r, r);
    }

    const qreal sheetWidth = w * 0.56;
    // The sheet is 56% of the width and 1.35 times as tall as wide. For example, a width of 160
    // gives a sheet of 89.6 by 120.96 starting at x = 32.
    const QRectF sheet(w * 0.2, h * 0.3, sheetWidth, sheetWidth * 1.35);
    drawSheet(painter, sheet);
    // The seal sits near the sheet's lower right corner, with a radius of 24% of the sheet width.
    drawSeal(painter, QPointF(sheet.right() - sheetWidth * 0.05, sheet.bottom() - sheetWidth * 0.12),
             sheetWidth * 0.24);
    return pixmap;
}

QPixmap headerImage(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    QLinearGradient back(0, 0, s, s);
    back.setColorAt(0, kPaleBlue);
    back.setColorAt(1, kSoftBlue);
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    // A rounded square inset by half a pixel so its antialiased edge stays inside the pixmap.
    painter.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.15, s * 0.15);
    drawSheet(painter, QRectF(s * 0.2, s * 0.12, s * 0.5, s * 0.66));
    drawSeal(painter, QPointF(s * 0.68, s * 0.66), s * 0.16);
    return pixmap;
}

QFont coverTitleFont() {
    QFont font = QApplication::font();
    // Verdana is used only where it is installed; otherwise the application font's family stays.
    if (QFontDatabase::families().contains(QStringLiteral("Verdana"))) font.setFamily(QStringLiteral("Verdana"));
    font.setBold(true);
    font.setPointSize(12);
    return font;
}

}  // namespace zv::wizard
