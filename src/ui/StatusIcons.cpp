/*
 * Draws the status pictures in code rather than loading them. statusIcon finds an id in kIcons,
 * which gives a picture kind and a pixel size, and paint draws that kind anti-aliased onto a
 * transparent pixmap. Each picture routine draws in a 30 by 30 design box scaled onto its target,
 * so one drawing serves both the 30 and the 16 pixel forms. Composite pictures draw a main picture
 * first and then a corner mark through withRim, which outlines the mark in white so it stays
 * readable over the picture beneath.
 */
#include "ui/StatusIcons.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace zv::ui {

namespace {

const QColor kYellow(0xFF, 0xC8, 0x1E);
const QColor kAmber(0x9A, 0x6E, 0x00);
const QColor kInk(0x33, 0x2A, 0x10);
const QColor kBlue(0x1F, 0x64, 0xC8);
const QColor kDarkBlue(0x12, 0x45, 0x94);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kDarkGrey(0x55, 0x55, 0x55);
const QColor kGreen(0x2A, 0x9D, 0x3C);
const QColor kDarkGreen(0x1B, 0x6E, 0x28);
const QColor kRed(0xD2, 0x2B, 0x2B);
const QColor kDarkRed(0x8E, 0x18, 0x18);
const QColor kGold(0xE0, 0xA8, 0x10);

constexpr double kDesign = 30.0;

// Every picture is drawn in a 30x30 box mapped onto its target rectangle,
// so the small forms and the corner marks share one drawing.
class DesignBox {
public:
    // Saves the painter state, moves the origin to the target's corner and scales x and y
    // separately. The destructor restores the state, so each routine's pen, brush and transform
    // end with the routine. scale_ keeps only the horizontal factor.
    DesignBox(QPainter& painter, const QRectF& target) : painter_(painter), scale_(target.width() / kDesign) {
        painter_.save();
        painter_.translate(target.topLeft());
        painter_.scale(target.width() / kDesign, target.height() / kDesign);
    }
    ~DesignBox() { painter_.restore(); }
    DesignBox(const DesignBox&) = delete;
    DesignBox& operator=(const DesignBox&) = delete;

    // A round pen never thinner than one device pixel.
    QPen pen(const QColor& color, double width) const {
        // One pixel is 1 / scale_ design units. On a 16-pixel icon the scale is 16/30, so any
        // width under 1.875 units is raised to 1.875.
        QPen pen(color, std::max(width, 1.0 / scale_));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }
    QPainter& painter() { return painter_; }

private:
    QPainter& painter_;
    double scale_;
};

// A glyph's outline fitted into `box`, centred, keeping its proportions; the
// font only gives the shape, the size is always the box's.
QPainterPath glyph(QChar character, const QRectF& box) {
    QFont font;
    font.setBold(true);
    font.setPointSizeF(48);
    QPainterPath path;
    path.addText(0, 0, font, QString(character));
    const QRectF bounds = path.boundingRect();
    // A font with no outline for the character gives an empty path, which is returned as it is
    // rather than divided by a zero size.
    if (bounds.isEmpty()) return path;
    // The smaller ratio keeps the glyph whole inside the box. The transforms apply last-first, so
    // the glyph's centre goes to the origin, is scaled, and is then moved to the box's centre.
    const double scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    QTransform transform;
    transform.translate(box.center().x(), box.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(path);
}

void warningTriangle(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    const QPolygonF triangle({{15, 2.5}, {28.5, 27}, {1.5, 27}});
    painter.setPen(box.pen(kAmber, 1.6));
    painter.setBrush(kYellow);
    painter.drawPolygon(triangle);
    painter.setPen(box.pen(kInk, 3.4));
    painter.drawLine(QPointF(15, 10.5), QPointF(15, 18.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    painter.drawEllipse(QPointF(15, 23), 2, 2);
}

void rosette(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    painter.setPen(box.pen(kDarkBlue, 0.8));
    painter.setBrush(kDarkBlue);
    // The two ribbons are drawn before the seal, which then covers their upper ends.
    painter.drawPolygon(QPolygonF({{10, 15}, {15, 19}, {11, 29}, {8.8, 25.8}, {5.5, 26.8}}));
    painter.drawPolygon(QPolygonF({{20, 15}, {15, 19}, {19, 29}, {21.2, 25.8}, {24.5, 26.8}}));
    // A scalloped seal: a star of many short points round a disc.
    QPolygonF seal;
    constexpr int kPoints = 14;
    // The 28 vertices alternate between radius 11.5 and 9.8 every pi/14 radians. x uses sine and y
    // uses minus cosine, so vertex 0 is the top point at (15, 0.5) and the points run clockwise.
    for (int i = 0; i < 2 * kPoints; ++i) {
        const double angle = std::numbers::pi * i / kPoints;
        const double radius = (i % 2 == 0) ? 11.5 : 9.8;
        seal << QPointF(15 + radius * std::sin(angle), 12 - radius * std::cos(angle));
    }
    painter.setPen(box.pen(kDarkBlue, 1.0));
    painter.setBrush(kBlue);
    painter.drawPolygon(seal);
    painter.setPen(box.pen(Qt::white, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(15, 12), 6.2, 6.2);
}

void questionMark(QPainter& painter, const QRectF& target, const QColor& color) {
    DesignBox box(painter, target);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(glyph(QLatin1Char('?'), QRectF(6, 1.5, 18, 27)));
}

void person(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    painter.setPen(box.pen(kDarkGrey, 1.2));
    painter.setBrush(kGrey);
    painter.save();
    // The body ellipse runs to y 41, past the box, and clipping at 28.5 cuts it into flat-bottomed
    // shoulders.
    painter.setClipRect(QRectF(0, 0, kDesign, 28.5));
    painter.drawEllipse(QRectF(4, 17, 22, 24));
    painter.restore();
    painter.drawEllipse(QPointF(15, 9.5), 6, 6);
}

void disc(DesignBox& box, const QColor& fill, const QColor& edge) {
    box.painter().setPen(box.pen(edge, 1.4));
    box.painter().setBrush(fill);
    box.painter().drawEllipse(QPointF(15, 15), 13.5, 13.5);
}

void informationSign(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    disc(box, kBlue, kDarkBlue);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(15, 8.5), 2.3, 2.3);
    painter.drawRoundedRect(QRectF(12.8, 12.5, 4.4, 11.5), 1.2, 1.2);
}

void greenQuestion(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    disc(box, kGreen, kDarkGreen);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(glyph(QLatin1Char('?'), QRectF(9, 5.5, 12, 19)));
}

void pen(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    // Along the x axis with the nib at -x, then turned so the nib points
    // down to the left, as a hand holds it.
    painter.translate(15, 15);
    painter.rotate(-45);
    // The pen is 35 units long and centred on the origin. The nib covers its first 9 units, from
    // -17.5 to the body's start at -8.5.
    constexpr double kHalf = 17.5;
    constexpr double kWidth = 7.0;
    constexpr double kNib = 9.0;
    const double bodyStart = -kHalf + kNib;
    painter.setPen(box.pen(kDarkBlue, 1.0));
    painter.setBrush(QColor(0x2B, 0x4C, 0x7E));
    painter.drawRoundedRect(QRectF(bodyStart, -kWidth / 2, kHalf - bodyStart, kWidth), 2.5, 2.5);
    painter.setBrush(QColor(0xC8, 0xC8, 0xC8));
    painter.drawRect(QRectF(bodyStart, -kWidth / 2, 3.2, kWidth));
    painter.setPen(box.pen(kAmber, 1.0));
    painter.setBrush(kGold);
    painter.drawPolygon(QPolygonF({{-kHalf, 0}, {bodyStart, -kWidth / 2 + 0.6}, {bodyStart, kWidth / 2 - 0.6}}));
    painter.setPen(box.pen(kInk, 0.9));
    painter.drawLine(QPointF(-kHalf + 1.5, 0), QPointF(bodyStart - 2.5, 0));
}

void backArrow(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    QPainterPath stem;
    stem.moveTo(25, 26);
    stem.cubicTo(26, 16, 21, 11, 12, 11);
    painter.setPen(box.pen(kBlue, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stem);
    painter.setPen(box.pen(kBlue, 1.2));
    painter.setBrush(kBlue);
    painter.drawPolygon(QPolygonF({{2.5, 11}, {13, 2.5}, {13, 19.5}}));
}

void tick(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    QPainterPath path;
    path.moveTo(4, 16);
    path.lineTo(11.5, 23.5);
    path.lineTo(26, 6.5);
    painter.setBrush(Qt::NoBrush);
    // The dark stroke goes first and the narrower green one over it, leaving a 1.2-unit dark edge
    // on each side. cross does the same with 7.5 and 5.0, which leaves 1.25 units.
    painter.setPen(box.pen(kDarkGreen, 7));
    painter.drawPath(path);
    painter.setPen(box.pen(kGreen, 4.6));
    painter.drawPath(path);
}

void cross(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    for (const auto& [pen, width] : {std::pair{kDarkRed, 7.5}, std::pair{kRed, 5.0}}) {
        painter.setPen(box.pen(pen, width));
        painter.drawLine(QPointF(6, 6), QPointF(24, 24));
        painter.drawLine(QPointF(24, 6), QPointF(6, 24));
    }
}

void clock(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    painter.setPen(box.pen(kDarkGrey, 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(15, 15), 13, 13);
    painter.setPen(box.pen(kDarkGrey, 1.6));
    // Marks appear only at hours 0, 3, 6 and 9, each a quarter turn apart, and run from radius 9.5
    // to 11.5.
    for (int hour = 0; hour < 12; hour += 3) {
        const double angle = std::numbers::pi * hour / 6;
        painter.drawLine(QPointF(15 + 9.5 * std::sin(angle), 15 - 9.5 * std::cos(angle)),
                         QPointF(15 + 11.5 * std::sin(angle), 15 - 11.5 * std::cos(angle)));
    }
    painter.setPen(box.pen(kInk, 2.2));
    painter.drawLine(QPointF(15, 15), QPointF(15, 6.5));
    painter.drawLine(QPointF(15, 15), QPointF(21, 15));
}

void padlock(QPainter& painter, const QRectF& target) {
    DesignBox box(painter, target);
    painter.setPen(box.pen(kDarkGrey, 3.6));
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 0 to 180*16 is the upper half of the shackle. The
    // arc's ends at y 11.5 are carried down by the two short lines into the body's top at 13.
    painter.drawArc(QRectF(8.5, 2.5, 13, 18), 0, 180 * 16);
    painter.drawLine(QPointF(8.5, 11.5), QPointF(8.5, 14));
    painter.drawLine(QPointF(21.5, 11.5), QPointF(21.5, 14));
    painter.setPen(box.pen(kAmber, 1.4));
    painter.setBrush(kGold);
    painter.drawRoundedRect(QRectF(4, 13, 22, 15.5), 2.5, 2.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    painter.drawEllipse(QPointF(15, 19), 2.3, 2.3);
    painter.drawRect(QRectF(14, 19, 2, 5));
}

// A corner mark over a main picture: the lower right of the icon.
QRectF corner(double size) { return QRectF(size * 0.46, size * 0.46, size * 0.54, size * 0.54); }

// Draws a mark with a one-pixel white rim, so it stands apart from the
// picture below it.
template <typename Draw>
void withRim(QPainter& painter, const QSize& size, Draw draw) {
    // The mark is painted alone into a full-size transparent image. By then the main picture's
    // DesignBox has been restored, so the painter draws in plain pixels and the image lands at its
    // origin.
    QImage mark(size, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    QPainter markPainter(&mark);
    markPainter.setRenderHint(QPainter::Antialiasing);
    draw(markPainter);
    markPainter.end();
    QImage rim = mark;
    QPainter rimPainter(&rim);
    // SourceIn keeps each pixel's alpha and replaces its colour, which turns the copy into a white
    // silhouette of the mark.
    rimPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    rimPainter.fillRect(rim.rect(), Qt::white);
    rimPainter.end();
    // The silhouette is drawn at the eight one-pixel offsets around the mark, then the mark itself
    // goes on top, leaving a one-pixel white outline.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) painter.drawImage(QPointF(dx, dy), rim);
    painter.drawImage(QPointF(0, 0), mark);
}

QRectF whole(double size) { return QRectF(0, 0, size, size); }

void redTag(QPainter& painter, const QSizeF& size) {
    // The tag is drawn in pixels without a design box, and the half-pixel insets put a one-pixel
    // outline on pixel centres. For the 32 by 9 tag, w is 31.5, h is 8.5 and the point is 4.25
    // long.
    const double w = size.width() - 0.5;
    const double h = size.height() - 0.5;
    const double point = h / 2;
    QPainterPath tag;
    tag.moveTo(0.5, point + 0.25);
    tag.lineTo(point + 0.5, 0.5);
    tag.lineTo(w, 0.5);
    tag.lineTo(w, h);
    tag.lineTo(point + 0.5, h);
    tag.closeSubpath();
    // The outline and hole appear only above 6 pixels high, so the 9-pixel tag has them and the
    // 5-pixel one is a plain red shape.
    painter.setPen(size.height() > 6 ? QPen(kDarkRed, 1) : Qt::NoPen);
    painter.setBrush(kRed);
    painter.drawPath(tag);
    if (size.height() > 6) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(point + 1.5, point + 0.25), 1.2, 1.2);
    }
}

enum class Art {
    Warning,
    Certified,
    PersonUnknown,
    Unknown,
    Information,
    Question,
    Pen,
    Back,
    ValidWarning,
    Invalid,
    PenUnknown,
    Valid,
    Timestamp,
    Tag
};

// One table row holds the id statusIcon is asked for, what to draw, and the pixmap size in pixels.
struct IconEntry {
    std::uint32_t id;
    Art art;
    int width;
    int height;
};

// Ids can share a picture at 30 and 16 pixels. Every row except the two tags is square, which
// paint relies on when it takes the side from the width alone.
constexpr IconEntry kIcons[] = {
    {120, Art::Warning, 30, 30},       {122, Art::Tag, 32, 9},         {123, Art::Warning, 16, 16},
    {124, Art::Certified, 30, 30},     {125, Art::Certified, 16, 16},  {126, Art::PersonUnknown, 30, 30},
    {127, Art::PersonUnknown, 16, 16}, {128, Art::Unknown, 30, 30},    {129, Art::Unknown, 16, 16},
    {130, Art::Information, 30, 30},   {131, Art::Question, 30, 30},   {132, Art::Pen, 30, 30},
    {133, Art::Pen, 16, 16},           {134, Art::Back, 30, 30},       {135, Art::ValidWarning, 30, 30},
    {136, Art::ValidWarning, 16, 16},  {137, Art::Invalid, 30, 30},    {138, Art::Invalid, 16, 16},
    {139, Art::PenUnknown, 30, 30},    {140, Art::PenUnknown, 16, 16}, {141, Art::Valid, 30, 30},
    {142, Art::Valid, 16, 16},         {143, Art::Tag, 16, 5},         {150, Art::Timestamp, 30, 30},
};

void paint(QPainter& painter, Art art, const QSize& size) {
    const double s = size.width();
    // corner places the mark at 46% of the side with 54% size. For s of 30 it starts at 13.8 and
    // spans 16.2 pixels, reaching the far edges.
    const QRectF mark = corner(s);
    const auto rimmed = [&](auto draw) { withRim(painter, size, draw); };
    switch (art) {
        case Art::Warning:
            return warningTriangle(painter, whole(s));
        case Art::Certified:
            return rosette(painter, whole(s));
        // The person fills the lower-left four fifths, with the grey question mark over the upper
        // right.
        case Art::PersonUnknown:
            person(painter, QRectF(0, s * 0.2, s * 0.8, s * 0.8));
            return rimmed([&](QPainter& p) { questionMark(p, QRectF(s * 0.45, 0, s * 0.55, s * 0.6), kGrey); });
        case Art::Unknown:
            questionMark(painter, QRectF(0, 0, s * 0.8, s * 0.8), kGrey);
            return rimmed([&](QPainter& p) { warningTriangle(p, mark); });
        case Art::Information:
            return informationSign(painter, whole(s));
        case Art::Question:
            return greenQuestion(painter, whole(s));
        case Art::Pen:
            return pen(painter, whole(s));
        case Art::Back:
            return backArrow(painter, whole(s));
        // The tick takes the upper-left 85%, with the warning triangle over the lower right.
        case Art::ValidWarning:
            tick(painter, QRectF(0, 0, s * 0.85, s * 0.85));
            return rimmed([&](QPainter& p) { warningTriangle(p, mark); });
        case Art::Invalid:
            pen(painter, whole(s));
            return rimmed([&](QPainter& p) { cross(p, mark); });
        case Art::PenUnknown:
            pen(painter, whole(s));
            return rimmed([&](QPainter& p) { questionMark(p, mark, kDarkGrey); });
        case Art::Valid:
            pen(painter, whole(s));
            return rimmed([&](QPainter& p) { tick(p, mark); });
        // The clock fills the upper-left 82%, with the padlock as the corner mark.
        case Art::Timestamp:
            clock(painter, QRectF(0, 0, s * 0.82, s * 0.82));
            return rimmed([&](QPainter& p) { padlock(p, mark); });
        case Art::Tag:
            return redTag(painter, size);
    }
}

}  // namespace

QPixmap statusIcon(std::uint32_t id) {
    const auto* entry =
        std::find_if(std::begin(kIcons), std::end(kIcons), [id](const IconEntry& e) { return e.id == id; });
    // An id that is not in the table gives a null pixmap.
    if (entry == std::end(kIcons)) return {};
    const QSize size(entry->width, entry->height);
    QPixmap pixmap(size);
    // The pixmap is filled transparent first, because a new pixmap's contents are undefined and
    // only the drawn shapes should be opaque.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, entry->art, size);
    painter.end();
    return pixmap;
}

}  // namespace zv::ui
