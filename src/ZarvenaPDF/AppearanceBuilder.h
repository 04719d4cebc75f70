#pragma once

// The engine's appearance content made into PDF objects through the host:
// the visible content as a Form XObject laid out by the host's
// signature-appearance service, the logo as a DCT-encoded Image XObject, and
// the layered signature appearance around them.

#include <cstdint>
#include <string>

#include "ZarvenaPDF/CAppearanceContent.h"
#include "ZarvenaPDF/CHandlerEngine.h"
#include "ZarvenaPDF/PluginState.h"

namespace zv::plugin {

// The content drawn into the box; null without entries. Throws CAlertNote
// (catalogue 130) when the logo cannot be added.
ZvObj* BuildContentXObject(PluginState& state, ZvDoc* document, const CHandlerEngine& engine, ZvObj* widget,
                           const ZvFixedRect& box);

// A new form stream: the logo of entry drawn first, form's content over it.
// Null when the form has no resources or the logo is unreadable, not a
// complete JPEG, or its pixel size is unknown.
ZvObj* InsertLogoImage(PluginState& state, ZvDoc* document, ZvObj* form, const AppearanceEntry& entry);

// Makes stream's dictionary describe a form; answers stream.
ZvObj* MakeFormXObject(PluginState& state, ZvDoc* document, ZvObj* stream);

// The operators that place a w × h pixel picture, proportions kept, at the
// box's lower-left corner, clipped to the picture.
std::string logoPlacement(const AppearanceEntry& entry, std::uint32_t w, std::uint32_t h);

// The handler entry's work: 1, or -2 with the engine's last error set when
// there is nothing to draw. CAlertNote and other exceptions are the
// caller's boundary.
std::int32_t CreateAppearance(PluginState& state, CHandlerEngine& engine, ZvObj** appearance,
                              const ZvAppearanceRequest& request);

}  // namespace zv::plugin
