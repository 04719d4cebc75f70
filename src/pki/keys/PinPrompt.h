#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "zvlib/Export.h"

namespace zv::pki {

struct PinPromptRequest {
    std::u16string subject;           // simple display name of the certificate
    std::uintptr_t parentWindow = 0;  // see setPromptParentWindow; 0 = none
};

// Asks the user for the PIN of a key; nullopt when the user refused. The key
// layer wipes the returned text after use.
using PinPrompt = std::function<std::optional<std::u16string>(const PinPromptRequest&)>;

// The process-wide prompt (none by default, as in console programs; a GUI
// installs its PIN dialog). An empty function removes it. Thread-safe.
ZV_EXPORT void setPinPrompt(PinPrompt prompt);
ZV_EXPORT PinPrompt pinPrompt();

// The process-wide parent window of PIN prompts (a native window id).
ZV_EXPORT void setPromptParentWindow(std::uintptr_t window);
ZV_EXPORT std::uintptr_t promptParentWindow();

}  // namespace zv::pki
