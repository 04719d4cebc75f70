#pragma once

#include <string>

namespace zv::host {

// The language of the host's own texts (its script functions' messages and
// its failures). The batch tools set it to their log's language so a log
// reads in one language.
enum class HostLanguage { English, Russian };

inline std::u16string hostText(HostLanguage language, const char16_t* english, const char16_t* russian) {
    return language == HostLanguage::Russian ? russian : english;
}

}  // namespace zv::host
