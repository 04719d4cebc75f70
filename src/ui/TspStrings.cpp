/*
 * Picks the time-stamp dialog's language from the locale variables and supplies its fixed English
 * and Russian captions.
 */
#include "ui/TspStrings.h"

#include <cstdlib>
#include <string_view>

namespace zv::ui {

UiLanguage languageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* chosen = nullptr;
    for (const char* candidate : {lcAll, lcMessages, lang}) {
        // A variable set but empty is passed over: LC_ALL="" with LC_MESSAGES="ru_RU.UTF-8" gives
        // Russian, while LC_ALL="C" with LANG="ru_RU" gives English.
        if (candidate != nullptr && *candidate != '\0') {
            chosen = candidate;
            break;
        }
    }
    // Nothing set, all empty, or any other prefix gives English.
    if (chosen != nullptr && std::string_view(chosen).starts_with("ru")) return UiLanguage::Russian;
    return UiLanguage::English;
}

UiLanguage systemUiLanguage() {
    return languageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::u16string tspText(TspText id, UiLanguage language) {
    const bool ru = language == UiLanguage::Russian;
    switch (id) {
        case TspText::Caption:
            return ru ? u"Изменить службу TSP..." : u"Edit TSP...";
        case TspText::Cancel:
            return ru ? u"Отмена" : u"Cancel";
        case TspText::Select:
            return ru ? u"Выбрать" : u"Select";
        case TspText::Add:
            return ru ? u"Добавить" : u"Add";
        case TspText::Delete:
            return ru ? u"Удалить" : u"Delete";
        case TspText::ExamplePrefix:
            return ru ? u"Пример: " : u"For example: ";
        case TspText::CannotCreate:
            return ru ? u"Не удалось создать диалог управления службами штампов времени"
                      : u"Could not create the time-stamp service dialog";
    }
    // Reached only for a value outside the enumerators, which gives an empty string.
    return {};
}

}  // namespace zv::ui
