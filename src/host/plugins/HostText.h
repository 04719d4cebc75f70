#pragma once

#include <memory>
#include <string>

#include "contracts/HostTables.h"

// A host text: wide characters, owned by whoever holds the pointer (the
// plug-in until it hands the text to the host).
struct ZvText_ {
    std::u16string text;
};

namespace zv::host {

// Texts cross the C boundary as raw pointers; these keep their making and
// ending in one place.
inline ZvText_* newText(std::u16string text) { return std::make_unique<ZvText_>(ZvText_{std::move(text)}).release(); }
inline void deleteText(ZvText_* text) { std::unique_ptr<ZvText_> owned(text); }

}  // namespace zv::host
