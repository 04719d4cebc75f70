#pragma once

// The bilingual message catalogue: every text the product shows, keyed by a
// message code, in English and Russian. The core and the plug-in each link
// their own copy.

#include <cstdint>
#include <string>

namespace zv::messages {

// Text of `code` in the current language (languageIndex()). Codes without an
// entry give "Unknown message." in that language. Never null; the text is
// static and must not be freed.
const char16_t* messageText(std::uint32_t code);

// Text of `code` in `language` (LanguageRussian for Russian, any other value
// gives English).
const char16_t* messageText(std::uint32_t code, std::int32_t language);

// The error report shown to the user: the text of `messageCode`, and when
// `systemError` is not 0, an empty line, a line "---", the code as
// "[0x%X]" and the system's description of the code. In the current
// language.
std::u16string errorReport(std::int32_t messageCode, std::uint32_t systemError);

// The same report with the text in `language`; windows showing their own
// request's language use this one. The system's description is not translated.
std::u16string errorReport(std::int32_t messageCode, std::uint32_t systemError, std::int32_t language);

}  // namespace zv::messages
