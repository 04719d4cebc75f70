/*
 * Checks that statusIcon gives each number in kIcons a pixmap of the listed size that is partly
 * painted and partly clear. It also checks that pictures of the same size differ from each other
 * and that numbers outside the table give a null pixmap. The last test draws every picture into
 * one image and saves it. The first, second and last tests all walk the same kIcons table, and the
 * first measures paint with opaquePixels.
 */
#include "ui/StatusIcons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdint>

#include "DialogChecks.h"

namespace zv::ui {
namespace {

// One expected picture: the number passed to statusIcon and the pixmap size in pixels it must come
// back with.
struct IconSize {
    std::uint32_t id;
    int width;
    int height;
};

// The numbers the core sends and the size each must have.
constexpr IconSize kIcons[] = {
    {120, 30, 30}, {124, 30, 30}, {126, 30, 30}, {128, 30, 30}, {130, 30, 30}, {131, 30, 30},
    {132, 30, 30}, {134, 30, 30}, {135, 30, 30}, {137, 30, 30}, {139, 30, 30}, {141, 30, 30},
    {150, 30, 30}, {123, 16, 16}, {125, 16, 16}, {127, 16, 16}, {129, 16, 16}, {133, 16, 16},
    {136, 16, 16}, {138, 16, 16}, {140, 16, 16}, {142, 16, 16}, {122, 32, 9},  {143, 16, 5},
};

// How much of a picture is painted; every picture leaves some of its box
// clear (round the art, or a tag's pointed end).
int opaquePixels(const QImage& image) {
    // Counts only pixels that are more than half opaque, so faint antialiased edge pixels do not
    // count as painted.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) ++count;
    return count;
}

TEST(StatusIcons, EveryNumberHasItsSizeAndPaintedContent) {
    for (const IconSize& icon : kIcons) {
        SCOPED_TRACE("icon " + std::to_string(icon.id));
        const QPixmap pixmap = statusIcon(icon.id);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(icon.width, icon.height));
        EXPECT_TRUE(pixmap.hasAlphaChannel());
        const int opaque = opaquePixels(pixmap.toImage());
        // Integer division: a 30x30 picture needs more than 900 / 6 = 150 painted pixels, and the
        // 16x5 one more than 80 / 6 = 13.
        EXPECT_GT(opaque, icon.width * icon.height / 6);
        // Strictly less than the full area, so at least one pixel of the box must stay clear.
        EXPECT_LT(opaque, icon.width * icon.height);
    }
}

TEST(StatusIcons, SmallFormsAndBigFormsDiffer) {
    // Each picture is its own, so a mixed-up table shows here.
    for (std::size_t i = 0; i < std::size(kIcons); ++i)
        for (std::size_t j = i + 1; j < std::size(kIcons); ++j) {
            // Pictures of different sizes can never compare equal, so only pairs of the same size
            // are compared.
            if (QSize(kIcons[i].width, kIcons[i].height) != QSize(kIcons[j].width, kIcons[j].height)) continue;
            EXPECT_NE(statusIcon(kIcons[i].id).toImage(), statusIcon(kIcons[j].id).toImage())
                << kIcons[i].id << " and " << kIcons[j].id;
        }
}

TEST(StatusIcons, UnknownNumbersGiveNoPicture) {
    // Numbers next to the table's ranges (119, 121, 144, 149, 151), plus zero and the largest
    // 32-bit value.
    for (std::uint32_t id : {0u, 1u, 119u, 121u, 144u, 149u, 151u, 210u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("icon " + std::to_string(id));
        EXPECT_TRUE(statusIcon(id).isNull());
    }
}

// All pictures at their size and four times larger, with their numbers.
TEST(StatusIcons, ContactSheet) {
    constexpr int kCellWidth = 184;
    constexpr int kCellHeight = 156;
    constexpr int kColumns = 6;
    // Ceiling division: the 24 icons in 6 columns give (24 + 5) / 6 = 4 rows.
    const int rows = static_cast<int>((std::size(kIcons) + kColumns - 1) / kColumns);
    QImage sheet(kColumns * kCellWidth, rows * kCellHeight, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < std::size(kIcons); ++i) {
        const QPixmap pixmap = statusIcon(kIcons[i].id);
        const int left = static_cast<int>(i % kColumns) * kCellWidth;
        const int top = static_cast<int>(i / kColumns) * kCellHeight;
        painter.setPen(QColor(0xDD, 0xDD, 0xDD));
        painter.drawRect(left, top, kCellWidth - 1, kCellHeight - 1);
        painter.setPen(Qt::black);
        painter.drawText(left + 6, top + 16, QString::number(kIcons[i].id));
        painter.drawPixmap(left + 6, top + 24, pixmap);
        // The 4x copy must fit its cell: the widest picture, 32 px, becomes 128 px and ends at 46
        // + 128 = 174 < 184. A 30 px height becomes 120 px and ends at 24 + 120 = 144 < 156.
        painter.drawPixmap(QRect(left + 46, top + 24, pixmap.width() * 4, pixmap.height() * 4), pixmap);
    }
    painter.end();
    // The test fails if the sheet cannot be written to the screenshot path.
    EXPECT_TRUE(sheet.save(checks::screenshotPath(QStringLiteral("status-icons.png"))));
}

}  // namespace
}  // namespace zv::ui
