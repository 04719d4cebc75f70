/*
 * Maps a PDF font name to a TrueType file through fontconfig. locate() splits a style suffix off
 * the name, swaps standard PDF and Windows families for their Liberation twins, and asks match()
 * for exactly that family in that style. When that gives nothing, fallbackOf() answers DejaVu
 * Sans, styled if it can and plain if not, and throws when neither exists. Each public call builds
 * its own fontconfig configuration and frees it on return, so no fontconfig state is shared
 * between calls.
 */
#include "host/appearance/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string_view>

#include "host/HostError.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans";

// Deleters so the configuration and patterns are destroyed on every return and every throw.
struct ConfigFree {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Config = std::unique_ptr<FcConfig, ConfigFree>;
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

struct Style {
    bool bold = false;
    bool italic = false;
};

// Lower case without spaces, so "Times New Roman" and "TimesNewRoman" meet.
std::string folded(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "Helvetica-BoldOblique", "Arial,Bold": the family and the style after the
// last '-' or ','; a suffix that names no style belongs to the family.
std::pair<std::string, Style> splitStyle(const std::string& name) {
    // With no separator, or one at position 0, the whole name is the family.
    const std::size_t at = name.find_last_of("-,");
    if (at == std::string::npos || at == 0) return {name, {}};
    std::string suffix = folded(std::string_view(name).substr(at + 1));
    // "psmt" is tried before "mt", and a tail is cut only when something is left after it. So
    // "BoldMT" and "BoldPSMT" both read as bold, while a suffix of just "mt" is kept as it is.
    for (const char* tail : {"psmt", "mt"}) {
        const std::string_view t(tail);
        if (suffix.size() > t.size() && suffix.ends_with(t)) suffix.resize(suffix.size() - t.size());
    }
    Style style;
    if (suffix == "bold") {
        style.bold = true;
    } else if (suffix == "italic" || suffix == "oblique") {
        style.italic = true;
    } else if (suffix == "bolditalic" || suffix == "boldoblique") {
        style = {true, true};
    } else if (suffix != "roman" && suffix != "regular") {
        // Any other suffix, such as "Condensed" in "Foo-Condensed", belongs to the family, so the
        // whole name is returned with no style; "Roman" and "Regular" count as the plain style.
        return {name, {}};
    }
    return {name.substr(0, at), style};
}

// The standard PDF fonts and the Windows fonts documents name for them: the
// Liberation families have the same widths.
std::optional<std::string> metricTwin(const std::string& family) {
    static const std::pair<const char*, const char*> kTwins[] = {
        {"helvetica", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"arialmt", "Liberation Sans"},
        {"times", "Liberation Serif"},
        {"timesroman", "Liberation Serif"},
        {"timesnewroman", "Liberation Serif"},
        {"timesnewromanpsmt", "Liberation Serif"},
        {"courier", "Liberation Mono"},
        {"couriernew", "Liberation Mono"},
        {"couriernewpsmt", "Liberation Mono"},
    };
    // Compared in folded form, so "Times New Roman" and "TimesNewRoman" both find Liberation
    // Serif; a name not in the table gives nothing and is looked up as it stands.
    const std::string key = folded(family);
    for (const auto& [name, twin] : kTwins)
        if (key == name) return std::string(twin);
    return std::nullopt;
}

// The installed TrueType font of exactly this family, or nothing: fontconfig
// always answers some font, so the answer is checked against the family.
std::optional<FontSource> match(FcConfig* config, const std::string& family, Style style) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Weight and slant express the wanted style, but only the answer's format and family are
    // checked afterwards, so the font found may differ in style.
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // The configuration's substitutions and the defaults are applied to the pattern before
    // matching, as FcFontMatch expects.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern found(FcFontMatch(config, pattern.get(), &result));
    if (!found) return std::nullopt;

    FcChar8* format = nullptr;
    // Only a font fontconfig reports as TrueType format is accepted; any other reported format
    // gives nothing.
    if (FcPatternGetString(found.get(), FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        std::string_view(reinterpret_cast<const char*>(format)) != "TrueType")
        return std::nullopt;
    const std::string wanted = folded(family);
    std::optional<std::string> familyFound;
    FcChar8* value = nullptr;
    // A font may list several family names; the first that folds equal to the wanted family
    // counts, and that name is the one recorded.
    for (int i = 0; FcPatternGetString(found.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (folded(reinterpret_cast<const char*>(value)) == wanted) {
            familyFound = reinterpret_cast<const char*>(value);
            break;
        }
    }
    FcChar8* file = nullptr;
    if (!familyFound || FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    int index = 0;
    // When the pattern has no index, the value stays 0, the first face in the file.
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
    std::error_code ec;
    const std::filesystem::path path(reinterpret_cast<const char*>(file));
    // The file must exist as a regular file now, not merely be listed by fontconfig.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return FontSource{path, index, *familyFound, false};
}

Config loadConfig() {
    // A configuration of our own: the process's default one may belong to a
    // toolkit that finalises fontconfig when it goes.
    Config config(FcInitLoadConfigAndFonts());
    // A configuration that cannot be started is reported as a missing file.
    if (!config) throw HostError(Zarvena::win::ERROR_FILE_NOT_FOUND, "fontconfig could not be initialised");
    return config;
}

FontSource fallbackOf(FcConfig* config, Style style) {
    // Tries the fallback family in the wanted style first, then plain, so a bold request still
    // gets a font without a bold DejaVu Sans; either result is marked as the fallback.
    if (auto found = match(config, kFallbackFamily, style)) {
        found->fallback = true;
        return *found;
    }
    if (auto plain = match(config, kFallbackFamily, {})) {
        plain->fallback = true;
        return *plain;
    }
    throw HostError(Zarvena::win::ERROR_FILE_NOT_FOUND,
                    std::string("the fallback font ") + kFallbackFamily + " is not installed");
}

}  // namespace

FontSource FontLocator::locate(const std::string& name) {
    Config config = loadConfig();
    // An empty name is treated as Helvetica, which leads to Liberation Sans.
    auto [family, style] = splitStyle(name.empty() ? std::string("Helvetica") : name);
    const std::string wanted = metricTwin(family).value_or(family);
    // An empty family, or one of 256 characters or more, is not looked up and goes straight to the
    // fallback. A styled family that does not match is not retried in the plain style.
    if (!wanted.empty() && wanted.size() < 256)
        if (auto found = match(config.get(), wanted, style)) return *found;
    return fallbackOf(config.get(), style);
}

// The fallback family, with no style asked for.
FontSource FontLocator::fallback() {
    Config config = loadConfig();
    return fallbackOf(config.get(), {});
}

}  // namespace zv::host
