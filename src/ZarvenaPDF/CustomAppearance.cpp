/*
 * Reads a script's custom appearance description from host dictionaries into appearance content:
 * first the pictures under "Images", then the texts under "textFields", then an optional font.
 * Each list is walked by the keys "0", "1", ... up to the dictionary's count, and every entry
 * needs a "coords" box. Any failure is reported to the script as a note and stops the walk,
 * leaving the entries already appended in place.
 */
#include "ZarvenaPDF/CustomAppearance.h"

#include <string>

#include "ZarvenaPDF/DictText.h"
#include "ZarvenaPDF/NoteChannels.h"
#include "zvlib/TextCodec.h"

namespace zv::plugin {
namespace {

// These reports are the same in both languages.
bool fail(PluginState& state, const char16_t* text) {
    // The note goes to the script's error info. The false answer lets callers report and return in
    // one statement.
    SetScriptErrorInfo(state, CAlertNote(text));
    return false;
}

std::string cp1251(const char16_t* text) { return Zarvena::text::utf16ToCp1251(text); }

bool isCertificateField(const std::string& type) {
    return type == "CN" || type == "DN" || type == "ValidityPeriod" || type == "SerialNumber";
}

// Answers true when the description has no "Images" at all; an "Images" that is present but
// unreadable fails.
bool addPictures(PluginState& state, CAppearanceContent& content, const ZvDict* description) {
    IHostApi& host = state.hostApi();
    if (!host.dictKnown(description, "Images")) return true;
    const ZvDict* images = host.getDict(description, "Images");
    if (images == nullptr) return fail(state, u"ошибка при задании значения Images.");
    const std::int32_t count = host.dictCount(images);
    for (std::int32_t i = 0; i < count; ++i) {
        // Keys are built from the index, so a gap in the numbering fails at the first missing key
        // instead of being skipped.
        const std::string key = std::to_string(i);
        const ZvDict* entry = host.getDict(images, key.c_str());
        if (entry == nullptr) return fail(state, u"не удалось получить значение свойства Images.");
        if (!host.dictKnown(entry, "sValue")) return fail(state, u"не указано значение поля картинки.");
        // A path stays in the platform's path encoding, not the appearance texts' one.
        const std::string path = dictPath(host, entry, "sValue").value_or(std::string());
        const auto box = ReadCoords(state, entry);
        if (!box) return false;
        // Image entries get size 0 and kind SpecialImage. A path the host does not give becomes an
        // empty string rather than a failure.
        content.AddSpecialEntry(path, (*box)[0], (*box)[1], (*box)[2], (*box)[3], 0, SpecialImage);
    }
    return true;
}

// Each entry takes its text from "type" (certificate fields from the core, Reason or Location from
// the signing parameters) or else from "text". An entry with neither fails.
bool addTexts(PluginState& state, CAppearanceContent& content, zv::core::CertificateHandle certificate,
              const ZvDict* description, const ZvDict* parameters) {
    IHostApi& host = state.hostApi();
    if (!host.dictKnown(description, "textFields")) return true;
    const ZvDict* fields = host.getDict(description, "textFields");
    if (fields == nullptr) return fail(state, u"не удалось получить объект textFields.");
    const std::int32_t count = host.dictCount(fields);
    for (std::int32_t j = 0; j < count; ++j) {
        const std::string key = std::to_string(j);
        const ZvDict* entry = host.getDict(fields, key.c_str());
        if (entry == nullptr) return fail(state, u"не удалось получить значение свойства textField.");
        std::string text;
        if (host.dictKnown(entry, "type")) {
            const std::string type = dictCyrillic(host, entry, "type").value_or(std::string());
            // These four types are asked of the core for the engine's certificate. Without a core,
            // the text stays empty.
            if (isCertificateField(type)) {
                Zarvena::CWStringProxy value;
                if (state.core != nullptr)
                    state.core->GetCertificateText(certificate, Zarvena::CStringProxy(type), &value);
                text = Zarvena::text::utf16ToCp1251(value.str());
            } else if (type == "Reason" || type == "Location") {
                const char* parameter = type == "Reason" ? "reason" : "location";
                if (!host.dictKnown(parameters, parameter))
                    return fail(state, u"не задано значение параметра представления подписи.");
                std::string value = dictCyrillic(host, parameters, parameter).value_or(std::string());
                // An empty reason or location still yields a labelled line, with the placeholder
                // word in place of the value.
                if (value.empty()) value = cp1251(u"отсутствует");
                text = cp1251(type == "Reason" ? u"Причина: " : u"Местонахождение: ") + value;
            } else {
                // An unknown type stops the whole walk, not just this entry.
                return fail(state, u"свойство с указанным именен не существует.");
            }
        } else if (host.dictKnown(entry, "text")) {
            text = dictCyrillic(host, entry, "text").value_or(std::string());
        } else {
            return fail(state, u"необходимо задать содержимое текстового поля либо название стандартного поля.");
        }
        const auto box = ReadCoords(state, entry);
        if (!box) return false;
        // A missing fontSize gives 0, which the content treats as automatic.
        const std::int32_t fontSize = host.getInt(entry, "fontSize").value_or(0);
        content.AddTextEntry(text, (*box)[0], (*box)[1], (*box)[2], (*box)[3], fontSize);
    }
    return true;
}

}  // namespace

std::optional<EntryBox> ReadCoords(PluginState& state, const ZvDict* entry) {
    IHostApi& host = state.hostApi();
    if (!host.dictKnown(entry, "coords")) {
        fail(state, u"Не заданы координаты поля.");
        return std::nullopt;
    }
    const ZvDict* coords = host.getDict(entry, "coords");
    if (coords == nullptr) {
        fail(state, u"Не удалось получить значение объекта сoords.");
        return std::nullopt;
    }
    EntryBox box{};
    // Keys "0".."3" fill left, top, right and bottom in that order, with the values taken as the
    // host gives them.
    for (std::size_t i = 0; i < box.size(); ++i) box[i] = host.getInt(coords, std::to_string(i).c_str()).value_or(0);
    return box;
}

bool BuildCustomAppearance(PluginState& state, CAppearanceContent& content, zv::core::CertificateHandle certificate,
                           const ZvDict* parameters) {
    IHostApi& host = state.hostApi();
    // Without "oCustomAppearance" there is nothing to add, and the build succeeds with the content
    // unchanged.
    const ZvDict* description = host.getDict(parameters, "oCustomAppearance");
    if (description == nullptr) return true;
    // Pictures are appended before texts, so the texts are drawn over the pictures.
    if (!addPictures(state, content, description)) return false;
    if (!addTexts(state, content, certificate, description, parameters)) return false;
    // The font is set only when the description names one; otherwise the earlier font name stays.
    if (const auto font = dictCyrillic(host, description, "font")) content.setFontName(*font);
    return true;
}

}  // namespace zv::plugin
