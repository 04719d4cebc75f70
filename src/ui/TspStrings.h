#pragma once

#include <string>

namespace zv::ui {

enum class UiLanguage { English, Russian };

// The time-stamp service dialog follows the system's locale, not the
// product's language setting: the first of LC_ALL, LC_MESSAGES, LANG that is
// set and not empty; Russian when it starts with "ru".
UiLanguage languageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
UiLanguage systemUiLanguage();

enum class TspText {
    Caption = 105,
    Cancel = 106,
    Select = 107,
    Add = 108,
    Delete = 109,
    ExamplePrefix = 110,
    CannotCreate = 111,
};

std::u16string tspText(TspText id, UiLanguage language);

// Shown after ExamplePrefix in the dialog's hint.
inline constexpr char16_t kExampleTspAddress[] = u"http://tsp.example.com:80/tsp/";

}  // namespace zv::ui
