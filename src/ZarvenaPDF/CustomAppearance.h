#pragma once

// The appearance a signing script describes in its "oCustomAppearance"
// dictionary: pictures and texts in boxes of the field, one font.

#include <array>
#include <cstdint>
#include <optional>

#include "ZarvenaPDF/CAppearanceContent.h"
#include "ZarvenaPDF/PluginState.h"

namespace zv::plugin {

// left, top, right, bottom
using EntryBox = std::array<std::int32_t, 4>;

// Fills content from parameters' "oCustomAppearance". On false the error has
// gone to the script, and the entries appended so far stay.
bool BuildCustomAppearance(PluginState& state, CAppearanceContent& content, zv::core::CertificateHandle certificate,
                           const ZvDict* parameters);

// The entry's "coords" ("0".."3", 0 where missing); nullopt after reporting
// a missing or unreadable "coords" to the script.
std::optional<EntryBox> ReadCoords(PluginState& state, const ZvDict* entry);

}  // namespace zv::plugin
