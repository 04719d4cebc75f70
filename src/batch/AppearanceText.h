#pragma once

#include <optional>
#include <string>

namespace zv::batch {

struct BatchSettings;

// The appearance description handed to ZVSign, a short JSON text:
//   type 4: {"pageNumber": "%d","coords" : [%d,%d,%d,%d],"customAppearance": { "appearanceType" : 4,"logoFile" : "%s"
//   }} type 8: {"pageNumber": "%d","coords" : [%d,%d,%d,%d],"appearanceFilter" : "%s","customAppearance": {
//   "appearanceType" : 8 }}
// with page = PageNumber - 1 (a negative number unchanged), left = CoordX,
// top = CoordY + AppearanceHeight, right = CoordX + AppearanceWidth,
// bottom = CoordY; nullopt (the null string) for any other type.
//
// The logo path and the template name are written as JSON string contents
// (backslash, double quote and control characters escaped), so no path or
// name can break the text. A text longer than kMaxAppearanceText characters
// raises BatchError(ERROR_INSUFFICIENT_BUFFER): the script reads at most
// that many, and a cut text would be a broken description.
std::optional<std::u16string> appearanceText(const BatchSettings& settings);

inline constexpr std::size_t kMaxAppearanceText = 511;

// `text` as the contents of a JSON string.
std::u16string jsonStringContent(const std::u16string& text);

}  // namespace zv::batch
