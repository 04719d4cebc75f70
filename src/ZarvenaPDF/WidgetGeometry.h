#pragma once

#include <cstdint>

#include "ZarvenaPDF/IHostApi.h"

namespace zv::plugin {

// A signature field's size (host fixed point) and its page's /Rotate.
struct WidgetGeometry {
    ZvFixed width = 0;
    ZvFixed height = 0;
    std::int32_t pageRotation = 0;  // 0 when absent
};

WidgetGeometry widgetGeometry(IHostApi& host, ZvObj* widget);

// A /Rotate value as 0, 90, 180 or 270 (-90 is 270, 450 is 90); a value
// that is not a multiple of 90 counts as 0.
std::int32_t normalisedRotation(std::int64_t rotate);
// The page's rotation, inherited from the page tree when the page has none.
std::int32_t pageRotation(IHostApi& host, ZvObj* page);

// The layout box and the turn passed to the layered appearance for a page
// rotation: 90 and 270 swap the field's sides and turn the other way.
struct LayoutFrame {
    ZvFixed right = 0;  // the box's left and bottom are 0
    ZvFixed top = 0;
    std::int32_t rotation = 0;
};

LayoutFrame layoutFrame(const WidgetGeometry& field);

}  // namespace zv::plugin
