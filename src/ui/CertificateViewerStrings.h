#pragma once

#include <cstdint>
#include <string>

namespace zv::ui {

// The certificate viewer's own texts; the catalogue has none for it.
enum class ViewerText {
    Caption,
    General,
    Details,
    Path,
    Field,
    Value,
    Certificate,
    Status,
    PathStatus,
    Close,
};

// The text in the catalogue's language `language` (1 Russian, else English).
std::u16string viewerText(ViewerText id, std::int32_t language);

}  // namespace zv::ui
