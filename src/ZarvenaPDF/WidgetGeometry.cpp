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
    if (widget != nullptr) {
        if (ZvObj* page = host.dictGet(widget, "P"); page != nullptr && host.dictHas(page, "Rotate"))
            out.pageRotation = host.integerValue(host.dictGet(page, "Rotate"));
    }
    return out;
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
