#pragma once

// The two channels through which the plug-in reports an error, and the
// making of its messages.

#include <cstdint>
#include <string>

#include "ZarvenaPDF/CAlertNote.h"
#include "ZarvenaPDF/PluginState.h"

namespace zv::plugin {

// The catalogue text of code in the plug-in's language.
std::u16string catalogueText(const PluginState& state, std::uint32_t code);

// A modal host alert titled with the product name; nothing for an empty text.
void ShowAlertNote(PluginState& state, const CAlertNote& note);

// Hands the text to the host-side script as ErrorInfo.Message: line feeds
// removed, converted to Windows-1251 and escaped as a string literal; then,
// when the note carries a system error, the code as ErrorInfo.Code in
// decimal (the form-script context takes only string literals), so a caller
// can act on the code without parsing the text. Nothing for an empty text.
void SetScriptErrorInfo(PluginState& state, const CAlertNote& note);

// A note with text; with withDetail and a non-zero systemError the text goes
// on with "\n\n---\n", the code as "[0x%X]\n" and the core's description of
// it. code itself is not shown.
CAlertNote MakeAlertNote(PluginState& state, std::int32_t code, std::u16string text, bool withDetail,
                         std::uint32_t systemError);

// The note as an alert when asAlert, else to the script.
void ReportNote(PluginState& state, const CAlertNote& note, bool asAlert);

// The script line `ErrorInfo.Message = "...";` for a text (exposed for tests).
std::string errorInfoLine(const std::u16string& text);

// The script line `ErrorInfo.Code = "<decimal>";` for a system error.
std::string errorCodeLine(std::uint32_t systemError);

}  // namespace zv::plugin
