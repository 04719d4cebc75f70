#pragma once

#include <cstdint>

namespace zv::messages {

// Process-wide language of the texts: 0 English, 1 Russian. A plain value,
// as every lookup reads it and only the language setting writes it.
enum Language : std::int32_t { LanguageEnglish = 0, LanguageRussian = 1 };

std::int32_t languageIndex();
void setLanguageIndex(std::int32_t index);

}  // namespace zv::messages
