#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "host/plugins/HostDictionary.h"
#include "zvlib/Export.h"

namespace zv::host {

// The JSON appearance description a batch hands to ZVSign:
//   {"pageNumber": "0", "coords": [l, t, r, b], "customAppearance": {...},
//    "appearanceFilter": "..."}
// parsed strictly. "customAppearance" becomes the handler's
// "oCustomAppearance" dictionary (objects as dictionaries, arrays as
// dictionaries keyed "0", "1", ..., whole numbers as integers).
struct ZV_EXPORT AppearanceDescription {
    int pageIndex = 0;                          // from 0
    std::array<double, 4> coords{};             // left, top, right, bottom
    std::unique_ptr<ZvDict_> customAppearance;  // null when absent
    std::optional<std::string> appearanceFilter;

    // Throws HostError(ERROR_INVALID_DATA) saying what is wrong.
    static AppearanceDescription parse(const std::string& utf8);
};

}  // namespace zv::host
