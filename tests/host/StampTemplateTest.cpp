// Stamp templates: the file format, placeholders, the folders and names a
// template is found by, and the handler's dictionary made from one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>

#include "HostTestSupport.h"
#include "host/appearance/StampTemplate.h"
#include "host/appearance/TemplateFolders.h"
#include "host/automation/TemplateAppearance.h"
#include "zvlib/TextCodec.h"

using namespace zv::host;
namespace fs = std::filesystem;

namespace {

// Converts to UTF-8 so that compared and streamed texts read as plain strings in failure output.
std::string utf8(const std::u16string& s) { return Zarvena::text::utf16ToUtf8(s); }

// Each field gets a distinct value, so every placeholder's substitution can be told apart. The
// organisation holds double quotes, and the fill test expects them to be kept unchanged.
SignerFacts sampleFacts() {
    SignerFacts f;
    f.signer = u"Иванов Иван Иванович";
    f.person = u"Волков Андрей Николаевич";
    f.organisation = u"ООО \"Ромашка\"";
    f.inn = u"7701234567";
    f.serial = u"1F86";
    f.validFrom = u"13.12.2026";
    f.validTo = u"14.12.2028";
    f.date = u"14.12.2026";
    f.time = u"09:05";
    f.reason = u"Согласовано";
    f.location = u"Москва";
    return f;
}

// Sets or clears an environment variable for one scope.
class EnvSetting {
public:
    // The previous value is captured before changing anything, so the destructor can restore it. A
    // nullopt value unsets the variable for the scope.
    EnvSetting(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Restores the captured value, or unsets the variable if it did not exist before. Objects
    // nested in a loop body therefore restore on every iteration.
    ~EnvSetting() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is deleted because two copies would each restore the variable in their destructors.
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    // Empty means the variable was unset when the scope began.
    std::optional<std::string> old_;
};

// A minimal accepted template: one text with a known placeholder over the whole field. The box is
// left, top, right, bottom as fractions, so top 1 lies above bottom 0.
const char* kGood = R"({"description": "d", "texts": [{"text": "{signer}", "box": [0, 1, 1, 0]}]})";

}  // namespace

// Each malformed file must throw TemplateError whose message contains the given phrase. Boxes are
// fractions in 0..1 unless "units" is "points", which allows 0..14400. A box with top not above
// bottom, such as [0, 0, 1, 1], is empty. Unknown keys are refused at both levels. {timestamp} is
// known but cannot be shown. A statutory kind takes no texts, a logo only belongs to a statutory
// template, and an image needs a file.
TEST(StampTemplate, RefusesMalformedFilesSayingWhy) {
    struct Case {
        const char* json;
        const char* says;
    };
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "not a JSON object"},
        {R"({"description": "d"})", "\"texts\" is missing"},
        {R"({"texts": []})", "not a list of texts"},
        {R"({"texts": [{"box": [0, 1, 1, 0]}]})", "either \"text\" or \"field\""},
        {R"({"texts": [{"text": "a", "field": "CN", "box": [0, 1, 1, 0]}]})", "either \"text\" or \"field\""},
        {R"({"texts": [{"text": "a"}]})", "has no \"box\""},
        {R"({"texts": [{"text": "a", "box": [0, 1, 1]}]})", "four numbers"},
        {R"({"texts": [{"text": "a", "box": [0, 1, 1.5, 0]}]})", "outside 0..1"},
        {R"({"texts": [{"text": "a", "box": [0.5, 1, 0.5, 0]}]})", "is empty"},
        {R"({"texts": [{"text": "a", "box": [0, 0, 1, 1]}]})", "is empty"},
        {R"({"units": "points", "texts": [{"text": "a", "box": [0, 20000, 10, 0]}]})", "outside 0..14400"},
        {R"({"texts": [{"text": "{nobody}", "box": [0, 1, 1, 0]}]})", "unknown placeholder {nobody}"},
        {R"({"texts": [{"text": "{timestamp}", "box": [0, 1, 1, 0]}]})", "{timestamp} cannot be shown"},
        {R"({"texts": [{"text": "{signer", "box": [0, 1, 1, 0]}]})", "without its \"}\""},
        {R"({"texts": [{"field": "Mood", "box": [0, 1, 1, 0]}]})", "unknown field \"Mood\""},
        {R"({"texts": [{"text": "a", "box": [0, 1, 1, 0], "fontSize": 2.5}]})", "\"fontSize\""},
        {R"({"texts": [{"text": "a", "box": [0, 1, 1, 0], "colour": 1}]})", "unknown key \"colour\""},
        {R"({"txets": []})", "unknown key \"txets\""},
        {R"({"kind": "fancy"})", "\"kind\""},
        {R"({"units": "inches"})", "\"units\""},
        {R"({"frame": {"border": "blue"}, "texts": []})", "colour \"#rrggbb\""},
        {R"({"frame": {"background": "#12345g"}, "texts": []})", "colour \"#rrggbb\""},
        {R"({"frame": {"width": 50}, "texts": []})", "\"width\""},
        {R"({"kind": "statutory", "texts": []})", "takes no \"texts\""},
        {R"({"logo": "a.jpg", "texts": [{"text": "a", "box": [0, 1, 1, 0]}]})", "belongs to a statutory"},
        {R"({"image": {"box": [0, 1, 1, 0]}, "texts": [{"text": "a", "box": [0, 1, 1, 0]}]})", "no \"file\""},
        {R"({"description": 5})", "\"description\" is not a string"},
    };
    // try and catch are used rather than EXPECT_THROW so the message can be searched for the
    // expected phrase.
    for (const Case& c : cases) {
        try {
            (void)StampTemplate::parse(c.json, "t", "/tmp");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const TemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.json << ": " << e.what();
        }
    }
}

// Doubled braces are escapes: "{{signer}} }}" becomes "{signer} }". A placeholder used twice is
// replaced both times, and the empty text stays empty.
TEST(StampTemplate, FillsEveryPlaceholderAndKeepsDoubledBraces) {
    const SignerFacts f = sampleFacts();
    const struct {
        std::u16string text, expected;
    } cases[] = {
        {u"{signer}", u"Иванов Иван Иванович"},
        {u"{organisation}, ИНН {inn}", u"ООО \"Ромашка\", ИНН 7701234567"},
        {u"№ {serial} с {valid_from} по {valid_to}", u"№ 1F86 с 13.12.2026 по 14.12.2028"},
        {u"{date} {time}", u"14.12.2026 09:05"},
        {u"{person}", u"Волков Андрей Николаевич"},
        {u"{reason} / {location}", u"Согласовано / Москва"},
        {u"{{signer}} }}", u"{signer} }"},
        {u"", u""},
        {u"{signer}{signer}", u"Иванов Иван ИвановичИванов Иван Иванович"},
    };
    // Both sides are converted to UTF-8 so a mismatch prints readably; the input text labels the
    // failing case.
    for (const auto& c : cases) EXPECT_EQ(utf8(fillPlaceholders(c.text, f)), utf8(c.expected)) << utf8(c.text);
    // Lone braces, an empty name, the wrong letter case and {timestamp} are all refused when
    // filling.
    for (const std::u16string bad : {u"}", u"{", u"{}", u"{Signer}", u"{timestamp}"})
        EXPECT_THROW((void)fillPlaceholders(bad, f), TemplateError) << utf8(bad);
}

// The field is 200 by 50 points. The first text's box [0.3, 1, 1, 0.5] becomes left 0.3·200 = 60,
// top 1·50 = 50, right 1·200 = 200 and bottom 0.5·50 = 25. The coords are kept in left, top,
// right, bottom order. The image file is joined to the template's folder "/templates".
TEST(StampTemplate, LaysFractionsOutInTheFieldInWholePoints) {
    const StampTemplate t = StampTemplate::parse(
        R"({"font": "DejaVu Sans", "image": {"file": "pic.jpg", "box": [0, 1, 0.25, 0]},
            "texts": [{"text": "Подписал {signer}", "box": [0.3, 1, 1, 0.5], "fontSize": 9},
                      {"field": "SerialNumber", "box": [0.3, 0.5, 1, 0]}]})",
        "t", "/templates");
    const auto d = t.appearance(sampleFacts(), 200, 50);
    // A custom template gives appearance type 16; the statutory one below gives 4.
    EXPECT_EQ(d->getInt("appearanceType"), 16);
    EXPECT_EQ(utf8(d->getText("font").value_or(u"")), "DejaVu Sans");
    const ZvDict_* image = d->getDict("Images")->getDict("0");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(utf8(image->getText("sValue").value_or(u"")), "/templates/pic.jpg");
    const ZvDict_* first = d->getDict("textFields")->getDict("0");
    EXPECT_EQ(utf8(first->getText("text").value_or(u"")), "Подписал Иванов Иван Иванович");
    EXPECT_EQ(first->getInt("fontSize"), 9);
    const ZvDict_* coords = first->getDict("coords");
    EXPECT_EQ(coords->getInt("0"), 60);
    EXPECT_EQ(coords->getInt("1"), 50);
    EXPECT_EQ(coords->getInt("2"), 200);
    EXPECT_EQ(coords->getInt("3"), 25);
    // A field entry carries the field's name as its type and no text. Its font size is 0 when the
    // template gives none.
    const ZvDict_* second = d->getDict("textFields")->getDict("1");
    EXPECT_EQ(utf8(second->getText("type").value_or(u"")), "SerialNumber");
    EXPECT_FALSE(second->getText("text"));
    EXPECT_EQ(second->getInt("fontSize"), 0);

    // With "units": "points" the box is taken as given and rounded to the nearest point, not
    // truncated: 10.4 becomes 10 and 90.6 becomes 91.
    const StampTemplate points =
        StampTemplate::parse(R"({"units": "points", "texts": [{"text": "x", "box": [10.4, 40, 90.6, 5]}]})", "p", "/t");
    const auto laid = points.appearance(sampleFacts(), 500, 500);
    const ZvDict_* c = laid->getDict("textFields")->getDict("0")->getDict("coords");
    EXPECT_EQ(c->getInt("0"), 10);
    EXPECT_EQ(c->getInt("2"), 91);

    // The logo path is joined to the folder without normalising, so "../demo" stays in the result.
    // A statutory dictionary has no textFields.
    const StampTemplate statutory =
        StampTemplate::parse(R"({"kind": "statutory", "logo": "../demo/logo.jpg"})", "s", "/share/templates");
    const auto s = statutory.appearance(sampleFacts(), 200, 80);
    EXPECT_EQ(s->getInt("appearanceType"), 4);
    EXPECT_EQ(utf8(s->getText("logoFile").value_or(u"")), "/share/templates/../demo/logo.jpg");
    EXPECT_FALSE(s->getDict("textFields"));
}

// both.json exists in both folders, and the user folder, listed first, wins on both description
// and folder. broken.json cannot be parsed, .hidden.json starts with a dot, and secret.json sits
// outside the folders.
TEST(TemplateFolders, FindsByPlainNameUserFolderFirst) {
    hosttest::Scratch scratch;
    const fs::path user = scratch / "user", installed = scratch / "installed";
    fs::create_directories(user);
    fs::create_directories(installed);
    scratch.write("installed/both.json",
                  R"({"description": "installed", "texts": [{"text": "i", "box": [0, 1, 1, 0]}]})");
    scratch.write("user/both.json", R"({"description": "user", "texts": [{"text": "u", "box": [0, 1, 1, 0]}]})");
    scratch.write("installed/only.json", kGood);
    scratch.write("installed/broken.json", "{\"texts\": ");
    scratch.write("installed/.hidden.json", kGood);
    scratch.write("secret.json", kGood);
    const std::vector<fs::path> folders{user, installed};

    EXPECT_EQ(utf8(findTemplate("both", folders).description), "user");
    EXPECT_EQ(findTemplate("both", folders).folder, user);
    EXPECT_EQ(findTemplate("only", folders).folder, installed);

    const struct {
        const char* name;
        const char* says;
    } refused[] = {
        {"missing", "no template \"missing\""},
        {"broken", "template \"broken\""},
        {"../secret", "not a template name"},
        {"..", "not a template name"},
        {"sub/only", "not a template name"},
        {".hidden", "not a template name"},
        {"", "not a template name"},
        {"a\\b", "not a template name"},
        {"new\nline", "not a template name"},
    };
    // Names holding a slash or backslash, a newline, a leading dot or nothing at all are refused
    // as names. A missing or unparsable file gets its own message.
    for (const auto& c : refused) {
        try {
            (void)findTemplate(c.name, folders);
            ADD_FAILURE() << "found " << c.name;
        } catch (const TemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }

    // Listing gives each name once, sorted. The hidden file is left out, and the broken one stays
    // in but is marked with a fault.
    const auto listed = listTemplates(folders);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "both");
    EXPECT_EQ(utf8(listed[0].description), "user");
    EXPECT_EQ(listed[1].name, "broken");
    EXPECT_TRUE(listed[1].fault);
    EXPECT_EQ(listed[2].name, "only");
    EXPECT_FALSE(listed[2].fault);
}

// The user folder comes from XDG_DATA_HOME only when that path is absolute, and otherwise from
// HOME's .local/share. The installed folder is the share/zarvena/templates beside the install
// directory; both the usr/lib/zarvena and the build/lib layouts lead to it. Folders that do not
// exist are dropped, so the last row expects none.
TEST(TemplateFolders, LooksInTheUserDataFolderThenTheInstallation) {
    hosttest::Scratch scratch;
    fs::create_directories(scratch / "xdg/zarvena/templates");
    fs::create_directories(scratch / "home/.local/share/zarvena/templates");
    fs::create_directories(scratch / "usr/lib/zarvena");
    fs::create_directories(scratch / "usr/share/zarvena/templates");
    fs::create_directories(scratch / "build/lib");
    fs::create_directories(scratch / "build/share/zarvena/templates");
    // HOME stays set for all rows and is restored when the test ends.
    const EnvSetting home("HOME", (scratch / "home").string());
    const struct {
        std::optional<std::string> xdg;
        std::string install;
        std::vector<fs::path> expected;
    } cases[] = {
        {(scratch / "xdg").string(),
         (scratch / "usr/lib/zarvena").string(),
         {scratch / "xdg/zarvena/templates", scratch / "usr/share/zarvena/templates"}},
        // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
        {std::string("xdg"),
         (scratch / "usr/lib/zarvena").string(),
         {scratch / "home/.local/share/zarvena/templates", scratch / "usr/share/zarvena/templates"}},
        {std::nullopt,
         (scratch / "build/lib").string(),
         {scratch / "home/.local/share/zarvena/templates", scratch / "build/share/zarvena/templates"}},
        {(scratch / "nowhere").string(), (scratch / "nowhere").string(), {}},
    };
    for (const auto& c : cases) {
        // These settings are scoped to the loop body, so each row starts from the values HOME and
        // the test left in place.
        const EnvSetting xdg("XDG_DATA_HOME", c.xdg);
        const EnvSetting install("ZVPDF_INSTALL_DIR", c.install);
        std::vector<fs::path> expected;
        // The expected paths are normalised before comparing, so templateFolders must return them
        // in normal form.
        for (const fs::path& p : c.expected) expected.push_back(p.lexically_normal());
        EXPECT_EQ(templateFolders(), expected) << c.xdg.value_or("(none)") << " " << c.install;
    }
}

// An install directory that does not exist leaves only the user folder to search. The field is 200
// by 40. At 90 and 270 it is laid out as 40 by 200, so the box [0, 1, 0.5, 0.5] gets right 0.5·40
// = 20 and bottom 0.5·200 = 100. At 0 and 180 it gets right 100 and bottom 20.
TEST(TemplateAppearance, TurnsTheFieldWithThePageAndChecksPictures) {
    hosttest::Scratch scratch;
    fs::create_directories(scratch / "xdg/zarvena/templates");
    scratch.write("xdg/zarvena/templates/wide.json", R"({"texts": [{"text": "{signer}", "box": [0, 1, 0.5, 0.5]}],
        "frame": {"background": "#ff8000", "border": "#000000", "width": 2}})");
    scratch.write(
        "xdg/zarvena/templates/pictured.json",
        R"({"image": {"file": "absent.jpg", "box": [0, 1, 1, 0]}, "texts": [{"text": "a", "box": [0, 1, 1, 0]}]})");
    const EnvSetting xdg("XDG_DATA_HOME", (scratch / "xdg").string());
    const EnvSetting install("ZVPDF_INSTALL_DIR", (scratch / "nowhere").string());
    const struct {
        int rotation;
        int right, bottom;
    } cases[] = {{0, 100, 20}, {90, 20, 100}, {180, 100, 20}, {270, 20, 100}};
    for (const auto& c : cases) {
        const TemplatedAppearance t = templatedAppearance("wide", sampleFacts(), 200, 40, c.rotation);
        const ZvDict_* coords = t.custom->getDict("textFields")->getDict("0")->getDict("coords");
        EXPECT_EQ(coords->getInt("2"), c.right) << c.rotation;
        EXPECT_EQ(coords->getInt("3"), c.bottom) << c.rotation;
        ASSERT_TRUE(t.frame.background);
        // Hex 80 in #ff8000 is 128, scaled to 0..1 by 255.
        EXPECT_DOUBLE_EQ(t.frame.background->g, 128 / 255.0);
        EXPECT_DOUBLE_EQ(t.frame.width, 2);
    }
    // A template whose image file is absent is refused when the appearance is made, and the
    // message names the file.
    try {
        (void)templatedAppearance("pictured", sampleFacts(), 200, 40, 0);
        ADD_FAILURE() << "a missing picture was accepted";
    } catch (const TemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("absent.jpg"), std::string::npos) << e.what();
    }
    // A short byte sequence passed as the certificate is refused with TemplateError rather than
    // yielding facts.
    EXPECT_THROW((void)signerFacts(std::vector<std::uint8_t>{0x30, 0x03, 0x02, 0x01, 0x01}, 0, u"", u""),
                 TemplateError);
}
