#include "ui/DialogUnits.h"

#include <gtest/gtest.h>

namespace zv::ui {
namespace {

TEST(DialogUnits, ScaleByQuarterWidthAndEighthHeight) {
    const DialogUnits du(7, 16);
    EXPECT_EQ(du.x(340), 595);
    EXPECT_EQ(du.y(222), 444);
    EXPECT_EQ(du.x(3), 5);  // rounds down, as dialog templates do
    EXPECT_EQ(du.rect(228, 204, 50, 14), QRect(399, 408, 87, 28));
}

}  // namespace
}  // namespace zv::ui
