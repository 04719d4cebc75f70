/*
 * Reads a stamp template from JSON and turns it, together with a signer's facts, into the
 * dictionary the handler draws from. parse() checks every key and value, refusing unknown keys and
 * out-of-range numbers with TemplateError. It returns early for a statutory template, which keeps
 * only its font, frame and logo. For a custom template it runs every literal text through
 * fillPlaceholders() with empty facts, so a bad placeholder fails when the template is read rather
 * than at signing. appearance() then writes either the statutory form or the custom one, with
 * texts filled from the real facts and boxes turned into whole points.
 */
#include "host/appearance/StampTemplate.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Every validation failure ends here, so each surfaces as TemplateError carrying the message its
// caller built.
[[noreturn]] void bad(const std::string& why) { throw TemplateError(why); }

// Strict conversion: invalid UTF-8 is refused, with the key named, rather than replaced.
std::u16string wide(const std::string& utf8, const std::string& key) {
    const auto w = Zarvena::text::utf8ToUtf16Strict(utf8);
    if (!w) bad("\"" + key + "\" is not valid UTF-8");
    return *w;
}

std::string stringOf(const json& v, const std::string& key) {
    if (!v.is_string()) bad("\"" + key + "\" is not a string");
    return v.get<std::string>();
}

// Refuses any key outside known, so a misspelt key is an error rather than ignored.
void onlyKeys(const json& object, const std::set<std::string>& known, const std::string& where) {
    for (const auto& [key, value] : object.items())
        if (known.count(key) == 0) bad(where + " has an unknown key \"" + key + "\"");
}

// The box is [left, top, right, bottom]. Each number must be finite, at least 0, and at most 1 for
// fractions or 14400 for points, with left below right and bottom below top. So [0.1, 0.9, 0.5,
// 0.6] passes and [0.5, 0.9, 0.1, 0.6] does not.
TemplateBox boxOf(const json& object, const std::string& where, bool fractions) {
    if (!object.contains("box")) bad(where + " has no \"box\"");
    const json& v = object.at("box");
    if (!v.is_array() || v.size() != 4) bad(where + ": \"box\" needs four numbers");
    TemplateBox box{};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!v[i].is_number()) bad(where + ": \"box\" holds something that is not a number");
        box[i] = v[i].get<double>();
        const double limit = fractions ? 1.0 : 14400.0;
        if (!std::isfinite(box[i]) || box[i] < 0 || box[i] > limit)
            bad(where + ": \"box\" holds a number outside 0.." + (fractions ? std::string("1") : std::string("14400")));
    }
    if (box[0] >= box[2] || box[3] >= box[1]) bad(where + ": \"box\" is empty (left < right, bottom < top)");
    return box;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts exactly "#rrggbb", with hex digits of either case, and scales each pair to 0..1:
// "#FF8000" gives 1, about 0.502 and 0.
TemplateColor colorOf(const json& v, const std::string& key) {
    const std::string text = stringOf(v, key);
    if (text.size() != 7 || text[0] != '#') bad("\"" + key + "\" is not a colour \"#rrggbb\"");
    double c[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const int hi = hexDigit(text[1 + 2 * i]), lo = hexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) bad("\"" + key + "\" is not a colour \"#rrggbb\"");
        c[i] = (hi * 16 + lo) / 255.0;
    }
    return {c[0], c[1], c[2]};
}

// A relative path is taken from the template's folder and an absolute one as written; whether the
// file exists is not checked here.
fs::path fileOf(const json& v, const std::string& key, const fs::path& folder) {
    const std::string text = stringOf(v, key);
    if (text.empty()) bad("\"" + key + "\" is empty");
    const fs::path p(text);
    return p.is_absolute() ? p : folder / p;
}

// The names a "field" entry may use; appearance() passes them on as "type" instead of text.
bool isHandlerField(const std::string& f) {
    return f == "CN" || f == "DN" || f == "ValidityPeriod" || f == "SerialNumber" || f == "Reason" || f == "Location";
}

// Points into facts, so a placeholder gets whatever facts holds when it is filled; an unknown name
// gives null.
const std::u16string* factOf(const std::u16string& name, const SignerFacts& f) {
    if (name == u"signer") return &f.signer;
    if (name == u"person") return &f.person;
    if (name == u"organisation") return &f.organisation;
    if (name == u"inn") return &f.inn;
    if (name == u"serial") return &f.serial;
    if (name == u"valid_from") return &f.validFrom;
    if (name == u"valid_to") return &f.validTo;
    if (name == u"date") return &f.date;
    if (name == u"time") return &f.time;
    if (name == u"reason") return &f.reason;
    if (name == u"location") return &f.location;
    return nullptr;
}

// Whole points, as the handler reads its boxes.
std::int32_t points(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// Fractions are multiplied by the field's width and height, while points are used as given; each
// is then rounded. [0.1, 0.9, 0.5, 0.6] on a 200 by 100 field gives 20, 90, 100 and 60 under keys
// "0" to "3".
void putBox(ZvDict_& entry, const TemplateBox& box, bool fractions, double width, double height) {
    ZvDict_& coords = entry.putDict("coords");
    const double sx = fractions ? width : 1, sy = fractions ? height : 1;
    coords.putInt("0", points(box[0] * sx));
    coords.putInt("1", points(box[1] * sy));
    coords.putInt("2", points(box[2] * sx));
    coords.putInt("3", points(box[3] * sy));
}

}  // namespace

// Copies text, replacing each {name} with its fact and reading {{ and }} as single braces: "To
// {signer} {{x}}" with signer "S" gives "To S {x}". A name runs to the first '}', so a '{' inside
// it makes an unknown name.
std::u16string fillPlaceholders(const std::u16string& text, const SignerFacts& facts) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'}') {
            if (i + 1 < text.size() && text[i + 1] == u'}') {
                out += u'}';
                ++i;
                continue;
            }
            // A lone '}' is an error rather than being copied.
            bad("a \"}\" without its \"{\" (write \"}}\" for a brace)");
        }
        if (c != u'{') {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'{') {
            out += u'{';
            ++i;
            continue;
        }
        const std::size_t end = text.find(u'}', i + 1);
        if (end == std::u16string::npos) bad("a \"{\" without its \"}\" (write \"{{\" for a brace)");
        const std::u16string name = text.substr(i + 1, end - i - 1);
        // {timestamp} is refused outright, with a message pointing to {date} and {time}.
        if (name == u"timestamp")
            bad("{timestamp} cannot be shown: the stamp is drawn before the signature and its time-stamp "
                "exist; use {date} and {time}, the signing time");
        const std::u16string* value = factOf(name, facts);
        if (value == nullptr) bad("unknown placeholder {" + Zarvena::text::utf16ToUtf8(name) + "}");
        out += *value;
        // Jumps to the closing brace; the loop's ++i then steps past it.
        i = end;
    }
    return out;
}

StampTemplate StampTemplate::parse(const std::string& text, const std::string& name, const fs::path& folder) {
    json root;
    try {
        // JSON syntax errors become TemplateError as well.
        root = json::parse(text);
    } catch (const json::exception& e) {
        bad(std::string("not valid JSON: ") + e.what());
    }
    if (!root.is_object()) bad("not a JSON object");
    onlyKeys(root, {"description", "kind", "units", "font", "frame", "image", "texts", "logo"}, "the template");

    StampTemplate t;
    t.name = name;
    t.folder = folder;
    if (root.contains("description")) t.description = wide(stringOf(root["description"], "description"), "description");
    if (root.contains("kind")) {
        const std::string kind = stringOf(root["kind"], "kind");
        if (kind != "custom" && kind != "statutory") bad("\"kind\" is neither \"custom\" nor \"statutory\"");
        // When "kind" is absent, statutory keeps its default.
        t.statutory = kind == "statutory";
    }
    if (root.contains("units")) {
        const std::string units = stringOf(root["units"], "units");
        if (units != "fraction" && units != "points") bad("\"units\" is neither \"fraction\" nor \"points\"");
        t.fractions = units == "fraction";
    }
    if (root.contains("font")) t.font = stringOf(root["font"], "font");
    if (root.contains("frame")) {
        const json& f = root["frame"];
        if (!f.is_object()) bad("\"frame\" is not an object");
        onlyKeys(f, {"background", "border", "width"}, "\"frame\"");
        if (f.contains("background")) t.frame.background = colorOf(f["background"], "background");
        if (f.contains("border")) t.frame.border = colorOf(f["border"], "border");
        if (f.contains("width")) {
            // The frame width must be a number from 0 to 20.
            if (!f["width"].is_number() || f["width"].get<double>() < 0 || f["width"].get<double>() > 20)
                bad("\"width\" of \"frame\" is not a number 0..20");
            t.frame.width = f["width"].get<double>();
        }
    }

    // A statutory template stops here: the handler draws its stamp, so texts and image are refused
    // and only a logo path is kept.
    if (t.statutory) {
        if (root.contains("texts") || root.contains("image"))
            bad("a statutory template takes no \"texts\" or \"image\": the handler draws its stamp");
        if (root.contains("logo")) t.logo = fileOf(root["logo"], "logo", folder);
        return t;
    }
    // Each kind refuses the other's picture key, so a logo in a custom template is an error rather
    // than ignored.
    if (root.contains("logo")) bad("\"logo\" belongs to a statutory template; a custom one has \"image\"");
    if (root.contains("image")) {
        const json& im = root["image"];
        if (!im.is_object()) bad("\"image\" is not an object");
        onlyKeys(im, {"file", "box"}, "\"image\"");
        if (!im.contains("file")) bad("\"image\" has no \"file\"");
        t.image = TemplateImage{fileOf(im["file"], "file", folder), boxOf(im, "\"image\"", t.fractions)};
    }
    if (!root.contains("texts")) bad("\"texts\" is missing");
    const json& texts = root["texts"];
    if (!texts.is_array() || texts.empty()) bad("\"texts\" is not a list of texts");
    // Empty facts: filling with them only checks the placeholders, and the filled result is thrown
    // away.
    const SignerFacts probe;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string where = "text " + std::to_string(i + 1);
        const json& e = texts[i];
        if (!e.is_object()) bad(where + " is not an object");
        onlyKeys(e, {"text", "field", "box", "fontSize"}, where);
        TemplateText entry;
        // True when both keys are present or both are absent; exactly one of them is required.
        if (e.contains("text") == e.contains("field")) bad(where + " needs either \"text\" or \"field\"");
        if (e.contains("text")) {
            entry.text = wide(stringOf(e["text"], "text"), "text");
            try {
                (void)fillPlaceholders(entry.text, probe);
            } catch (const TemplateError& error) {
                // The placeholder error is rethrown with the text's 1-based position in front.
                bad(where + ": " + error.what());
            }
        } else {
            entry.field = stringOf(e["field"], "field");
            if (!isHandlerField(entry.field)) bad(where + ": unknown field \"" + entry.field + "\"");
        }
        entry.box = boxOf(e, where, t.fractions);
        if (e.contains("fontSize")) {
            // Must be a whole number from 0 to 200; when fontSize is absent, the entry keeps its
            // initial value.
            if (!e["fontSize"].is_number_integer() || e["fontSize"].get<int>() < 0 || e["fontSize"].get<int>() > 200)
                bad(where + ": \"fontSize\" is not a whole number 0..200");
            entry.fontSize = e["fontSize"].get<int>();
        }
        t.texts.push_back(std::move(entry));
    }
    return t;
}

std::unique_ptr<ZvDict_> StampTemplate::appearance(const SignerFacts& facts, double width, double height) const {
    auto d = std::make_unique<ZvDict_>();
    // The statutory form holds the type and, when one is set, the logo path as UTF-16.
    if (statutory) {
        d->putInt("appearanceType", 4);
        if (logo) d->putText("logoFile", Zarvena::text::utf8ToUtf16(logo->string()));
        return d;
    }
    d->putInt("appearanceType", 16);
    if (!font.empty()) d->putText("font", Zarvena::text::utf8ToUtf16(font));
    if (image) {
        // The single image goes under Images/0, with its path and box.
        ZvDict_& entry = d->putDict("Images").putDict("0");
        entry.putText("sValue", Zarvena::text::utf8ToUtf16(image->file.string()));
        putBox(entry, image->box, fractions, width, height);
    }
    ZvDict_& fields = d->putDict("textFields");
    // Text entries are keyed "0", "1" and so on, in template order.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const TemplateText& t = texts[i];
        ZvDict_& entry = fields.putDict(std::to_string(i));
        // A literal text is filled with the real facts now; a field entry passes its name as
        // "type" instead.
        if (t.field.empty())
            entry.putText("text", fillPlaceholders(t.text, facts));
        else
            entry.putText("type", Zarvena::text::utf8ToUtf16(t.field));
        putBox(entry, t.box, fractions, width, height);
        // The font size is written for every entry, whether or not the template set one.
        entry.putInt("fontSize", t.fontSize);
    }
    return d;
}

}  // namespace zv::host
