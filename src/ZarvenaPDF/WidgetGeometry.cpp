#include "ZarvenaPDF/WidgetGeometry.h"

namespace zv::plugin {

WidgetGeometry widgetGeometry(IHostApi& host, ZvObj* widget) {
    WidgetGeometry out;
    ZvFixedRect rect{};
    if (widget != nullptr && host.annotRect(widget, rect)) {
        // Differences of host fixed-point values; wrap-around is the host's
        // range, not ours to widen.
        out.width = static_cast<ZvFixed>(static_cast<std::int64_t>(rect.right) - rect.left);
        out.height = static_cast<ZvFixed>(static_cast<std::int64_t>(rect.top) - rect.bottom);
    }
    if (widget != nullptr) out.pageRotation = pageRotation(host, host.dictGet(widget, "P"));
    return out;
}

std::int32_t normalisedRotation(std::int64_t rotate) {
    // PDF allows any multiple of 90, negative or past a full turn; others
    // are not a rotation at all and are shown unturned.
    if (rotate % 90 != 0) return 0;
    return static_cast<std::int32_t>(((rotate % 360) + 360) % 360);
}

std::int32_t pageRotation(IHostApi& host, ZvObj* page) {
    // /Rotate is inheritable: the nearest node up the page tree that has one
    // decides. The depth bound stops a /Parent loop in a broken file.
    constexpr int kMaxDepth = 64;
    for (int depth = 0; page != nullptr && depth < kMaxDepth; ++depth) {
        if (host.dictHas(page, "Rotate")) return normalisedRotation(host.integerValue(host.dictGet(page, "Rotate")));
        if (!host.dictHas(page, "Parent")) break;
        page = host.dictGet(page, "Parent");
    }
    return 0;
}

LayoutFrame layoutFrame(const WidgetGeometry& field) {
    switch (field.pageRotation) {
        case 90:
            return {field.height, field.width, 270};
        case 180:
            return {field.width, field.height, 180};
        case 270:
            return {field.height, field.width, 90};
        default:
            return {field.width, field.height, 0};
    }
}

}  // namespace zv::plugin
