#pragma once

#include <optional>
#include <string>

#include "ZarvenaPDF/IHostApi.h"

namespace zv::plugin {

// A text value of a host dictionary as the host's 8-bit encoding for the
// Cyrillic script gives it (Windows-1251); nullopt when absent or not a text.
std::optional<std::string> dictCyrillic(IHostApi& host, const ZvDict* dict, const char* key);

// The same text widened again (Windows-1251 is the ANSI code page here).
std::optional<std::u16string> dictWide(IHostApi& host, const ZvDict* dict, const char* key);

// An 8-bit string value (Windows-1251) widened; nullopt when absent.
std::optional<std::u16string> dictStringWide(IHostApi& host, const ZvDict* dict, const char* key);

// A file path held as a text value, in the platform's path encoding (UTF-8);
// nullopt when absent or not a text.
std::optional<std::string> dictPath(IHostApi& host, const ZvDict* dict, const char* key);

}  // namespace zv::plugin
