/*
 * Builds the plug-in's error notes and delivers them through one of two channels: a modal host
 * alert, or assignments run in the host's form script. MakeAlertNote can append a system-error
 * detail section and records the offset where the core's description starts. ReportNote picks the
 * channel from a single flag.
 */
#include "ZarvenaPDF/NoteChannels.h"

#include <cstdio>
#include <string>

#include "ZarvenaPDF/ScriptLiteral.h"
#include "messages/MessageCatalogue.h"
#include "zvlib/TextCodec.h"

namespace zv::plugin {

std::u16string catalogueText(const PluginState& state, std::uint32_t code) {
    return zv::messages::messageText(code, state.language);
}

void ShowAlertNote(PluginState& state, const CAlertNote& note) {
    if (note.text().empty()) return;
    // The alert title is catalogue entry 1, in the language held in the state.
    state.hostApi().alert(catalogueText(state, 1), note.text(), note.iconKind());
}

std::string errorInfoLine(const std::u16string& text) {
    std::u16string joined;
    joined.reserve(text.size());
    // Only line feeds are dropped; carriage returns and other characters pass through to the
    // conversion.
    for (char16_t c : text)
        if (c != u'\n') joined += c;
    return "ErrorInfo.Message = \"" + scriptStringBody(Zarvena::text::utf16ToCp1251(joined)) + "\";";
}

std::string errorCodeLine(std::uint32_t systemError) {
    return "ErrorInfo.Code = \"" + std::to_string(systemError) + "\";";
}

void SetScriptErrorInfo(PluginState& state, const CAlertNote& note) {
    if (note.text().empty()) return;
    state.hostApi().runScript(errorInfoLine(note.text()));
    if (note.systemError() != 0) state.hostApi().runScript(errorCodeLine(note.systemError()));
}

CAlertNote MakeAlertNote(PluginState& state, std::int32_t code, std::u16string text, bool withDetail,
                         std::uint32_t systemError) {
    (void)code;
    // Without detail, or when the error is zero, the text is left as given and the note carries no
    // detail offset.
    if (!withDetail || systemError == 0) return CAlertNote(std::move(text), std::nullopt, systemError);
    char hex[16];
    // The 16-byte buffer is enough for the widest code: 0xFFFFFFFF gives "[0xFFFFFFFF]\n", 13
    // characters plus the terminator.
    std::snprintf(hex, sizeof hex, "[0x%X]\n", static_cast<unsigned>(systemError));
    text += u"\n\n---\n";
    // The buffer holds only ASCII, so each byte can be widened directly to a UTF-16 unit.
    for (const char* p = hex; *p != '\0'; ++p) text += static_cast<char16_t>(*p);
    // The offset points past the separator and the code line, where the core's description begins.
    const std::size_t detail = text.size();
    Zarvena::CWStringProxy description;
    // Without a bound core the description is not requested, so only the separator and code line
    // follow the text.
    if (state.core != nullptr) state.core->GetErrorText(systemError, &description);
    text += description.str();
    return CAlertNote(std::move(text), detail, systemError);
}

void ReportNote(PluginState& state, const CAlertNote& note, bool asAlert) {
    if (asAlert)
        ShowAlertNote(state, note);
    else
        SetScriptErrorInfo(state, note);
}

}  // namespace zv::plugin
