#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/plugins/HostDictionary.h"
#include "zvlib/Export.h"

namespace zv::host {

// What a stamp template cannot be: unreadable, not JSON, a required key
// missing, a placeholder it may not use. The text names the fault in English.
class ZV_EXPORT TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The facts a template's placeholders are filled with, as the stamp shows them.
struct SignerFacts {
    std::u16string signer;        // {signer}: the subject's common name
    std::u16string person;        // {person}: surname and given names, else the common name
    std::u16string organisation;  // {organisation}
    std::u16string inn;           // {inn}: the organisation's INN, else the person's
    std::u16string serial;        // {serial}: upper-case hex
    std::u16string validFrom;     // {valid_from}: DD.MM.YYYY
    std::u16string validTo;       // {valid_to}
    std::u16string date;          // {date}: the signing date, local, DD.MM.YYYY
    std::u16string time;          // {time}: HH:MM
    std::u16string reason;        // {reason}
    std::u16string location;      // {location}
};

// A box in the field's space: left, top, right, bottom from its lower-left
// corner, y upwards; fractions of the field's width and height, or points.
using TemplateBox = std::array<double, 4>;

struct TemplateText {
    std::u16string text;  // literal with placeholders; empty when field is set
    std::string field;    // one of the handler's own: CN, DN, ValidityPeriod, SerialNumber, Reason, Location
    TemplateBox box{};
    int fontSize = 0;  // points; 0: the largest that fits
};

struct TemplateImage {
    std::filesystem::path file;  // absolute: a relative path is taken from the template's folder
    TemplateBox box{};
};

struct TemplateColor {
    double r = 0, g = 0, b = 0;
};

// The widget's own frame: its background and border colours and the border's width.
struct TemplateFrame {
    std::optional<TemplateColor> background;
    std::optional<TemplateColor> border;
    double width = 1;
};

// A named stamp: <name>.json in a templates folder (TemplateFolders.h).
//
//   {"description": "...", "kind": "custom" | "statutory",
//    "units": "fraction" | "points", "font": "DejaVu Sans",
//    "frame": {"background": "#rrggbb", "border": "#rrggbb", "width": 1},
//    "image": {"file": "logo.jpg", "box": [l, t, r, b]},
//    "texts": [{"text": "Signed by {signer}", "box": [...], "fontSize": 0},
//              {"field": "SerialNumber", "box": [...]}],
//    "logo": "logo.jpg"}
//
// "custom" (the default) needs "texts"; "statutory" is the handler's own
// statutory stamp with an optional "logo" and takes no texts or image.
// Unknown keys are refused, so a misspelt one is not silently dropped.
struct ZV_EXPORT StampTemplate {
    std::string name;
    std::filesystem::path folder;
    std::u16string description;
    bool statutory = false;
    std::optional<std::filesystem::path> logo;
    bool fractions = true;
    std::string font;
    TemplateFrame frame;
    std::optional<TemplateImage> image;
    std::vector<TemplateText> texts;

    // Throws TemplateError.
    static StampTemplate parse(const std::string& json, const std::string& name, const std::filesystem::path& folder);

    // The handler's "oCustomAppearance" for a field of width x height points
    // (the field's own space, turned with the page): type 16 with the texts
    // filled and the boxes in whole points, or type 4 with the logo.
    std::unique_ptr<ZvDict_> appearance(const SignerFacts& facts, double width, double height) const;
};

// text with its placeholders replaced; "{{" and "}}" stand for braces.
// Throws TemplateError for an unknown placeholder or an unclosed brace, and
// for {timestamp}: the time-stamp is made after the stamp is drawn.
ZV_EXPORT std::u16string fillPlaceholders(const std::u16string& text, const SignerFacts& facts);

}  // namespace zv::host
