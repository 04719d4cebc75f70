/*
 * Parses the JSON appearance description with qpdf's JSON after two pre-checks, a 64 KiB size
 * limit and a bracket-depth scan, so oversized or deeply nested text never reaches the parser.
 * Known top-level keys are read into the struct and unknown keys are ignored. Every problem is
 * thrown through bad as ERROR_INVALID_DATA. "customAppearance" is copied by fill and convert,
 * which call each other and share a depth count capped at kMaxDepth.
 */
#include "host/appearance/AppearanceDescription.h"

#include <qpdf/JSON.hh>

#include <cmath>
#include <cstdlib>

#include "host/HostError.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

// Used both by checkNesting on the raw text and by fill on the parsed tree, so both limits agree.
constexpr int kMaxDepth = 16;

[[noreturn]] void bad(const std::string& why) {
    throw HostError(Zarvena::win::ERROR_INVALID_DATA, "appearance description: " + why);
}

void convert(const JSON& value, ZvDict_& into, const std::string& key, int depth);

// Arrays become dictionaries keyed by position, so ["a", "b"] gives keys "0" and "1"; each child
// is converted at depth + 1.
void fill(const JSON& container, ZvDict_& dict, int depth) {
    if (depth > kMaxDepth) bad("nested too deeply");
    if (container.isDictionary()) {
        container.forEachDictItem([&](const std::string& k, const JSON& v) { convert(v, dict, k, depth + 1); });
    } else {
        int index = 0;
        container.forEachArrayItem([&](const JSON& v) { convert(v, dict, std::to_string(index++), depth + 1); });
    }
}

// Whole numbers within the int32 range become integers and all others reals: 3.0 gives putInt 3,
// while 2.5 and 3e9 give putNumber. Strings must be valid UTF-8 and are stored as UTF-16, and a
// JSON null adds no key.
void convert(const JSON& value, ZvDict_& into, const std::string& key, int depth) {
    std::string text;
    bool flag = false;
    if (value.isDictionary() || value.isArray()) {
        fill(value, into.putDict(key), depth);
    } else if (value.getString(text)) {
        const auto wide = Zarvena::text::utf8ToUtf16Strict(text);
        if (!wide) bad("\"" + key + "\" is not valid UTF-8");
        into.putText(key, *wide);
    } else if (value.getNumber(text)) {
        const double d = std::strtod(text.c_str(), nullptr);
        if (!std::isfinite(d)) bad("\"" + key + "\" is not a finite number");
        if (d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0)
            into.putInt(key, static_cast<std::int32_t>(d));
        else
            into.putNumber(key, d);
    } else if (value.getBool(flag)) {
        into.putBool(key, flag);
    }
    // null: no value
}

// Takes a string or a number written as an optional minus and one to nine digits, so atoi cannot
// overflow: "12" and "-1" pass, while "1e2", "1.0", "" and "-" are refused.
int parsePage(const JSON& value) {
    std::string text;
    if (!value.getString(text) && !value.getNumber(text)) bad("\"pageNumber\" is not a number");
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 9) bad("\"pageNumber\" is not a page number");
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') bad("\"pageNumber\" is not a page number");
    return std::atoi(text.c_str());
}

// Deep nesting is refused before the parser sees it.
void checkNesting(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash in a string skips the next character, so an escaped quote does not end
            // the string; brackets inside strings are never counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) bad("nested too deeply");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

}  // namespace

AppearanceDescription AppearanceDescription::parse(const std::string& utf8) {
    if (utf8.size() > 64 * 1024) bad("too long");
    checkNesting(utf8);
    JSON root = JSON::makeNull();
    try {
        root = JSON::parse(utf8);
    } catch (const std::exception& e) {
        bad(std::string("not valid JSON: ") + e.what());
    }
    if (!root.isDictionary()) bad("not a JSON object");
    AppearanceDescription out;
    bool havePage = false, haveCoords = false;
    std::string error;
    root.forEachDictItem([&](const std::string& key, const JSON& value) {
        if (key == "pageNumber") {
            out.pageIndex = parsePage(value);
            havePage = true;
        } else if (key == "coords") {
            if (!value.isArray()) bad("\"coords\" is not an array");
            std::size_t n = 0;
            value.forEachArrayItem([&](const JSON& item) {
                std::string number;
                if (!item.getNumber(number)) bad("\"coords\" holds something that is not a number");
                // A fifth item fails before it is stored, so the four-slot array is never overrun;
                // each value must also be finite and at most 1e7 in magnitude.
                if (n >= 4) bad("\"coords\" has more than four numbers");
                const double d = std::strtod(number.c_str(), nullptr);
                if (!std::isfinite(d) || std::fabs(d) > 1e7) bad("\"coords\" holds an implausible number");
                out.coords[n++] = d;
            });
            if (n != 4) bad("\"coords\" needs four numbers");
            haveCoords = true;
        } else if (key == "customAppearance") {
            if (!value.isDictionary()) bad("\"customAppearance\" is not an object");
            out.customAppearance = std::make_unique<ZvDict_>();
            // Starts at depth 1 because the object sits one level below the root.
            fill(value, *out.customAppearance, 1);
        } else if (key == "appearanceFilter") {
            std::string name;
            if (!value.getString(name)) bad("\"appearanceFilter\" is not a string");
            out.appearanceFilter = name;
        }
    });
    // Both keys are required whatever their order; customAppearance stays null and
    // appearanceFilter empty when absent.
    if (!havePage) bad("\"pageNumber\" is missing");
    if (!haveCoords) bad("\"coords\" is missing");
    return out;
}

}  // namespace zv::host
