// The statutory stamp's layout, the frame, the script's custom layout, and
// the appearance objects made through the host.

#include <gtest/gtest.h>

#include "PluginFixture.h"
#include "ZarvenaPDF/AppearanceBuilder.h"
#include "ZarvenaPDF/CustomAppearance.h"
#include "ZarvenaPDF/JpegCheck.h"
#include "ZarvenaPDF/StatutoryAppearance.h"
#include "ZarvenaPDF/WidgetGeometry.h"

namespace plugintest {
namespace {

using zv::plugin::AppearanceEntry;
using zv::plugin::CAppearanceContent;

// Four integer edges of an entry, in the order left, top, right, bottom. The defaulted == lets
// EXPECT_EQ compare whole boxes, and PrintTo shows them as four numbers on failure.
struct Box {
    std::int32_t left, top, right, bottom;
    bool operator==(const Box&) const = default;
};
Box boxOf(const AppearanceEntry& e) { return {e.left, e.top, e.right, e.bottom}; }
void PrintTo(const Box& b, std::ostream* os) { *os << b.left << ',' << b.top << ',' << b.right << ',' << b.bottom; }

// Field width and height in points. A logo of nullptr or "" means none, and the boxes are listed
// in the order of the content's entries.
struct StampCase {
    const char* name;
    float width, height;
    const char* logo;
    std::vector<Box> boxes;  // in list order
};

// With no logo there are three entries: the heading, the certificate text, and the border stream
// over the whole field. A logo adds a box in front and moves the heading's left edge from 40 to
// 50. At 199.9 by 99.9 the border is 199 by 99, so edges come from truncated and not rounded
// sizes, and several other edges drop by one.
const StampCase kStampCases[] = {
    {"field_200_by_100", 200, 100, "", {{40, 90, 180, 60}, {10, 50, 190, 16}, {0, 100, 200, 0}}},
    {"with_logo", 200, 100, "/logo.jpg", {{8, 90, 47, 53}, {50, 90, 180, 60}, {10, 50, 190, 16}, {0, 100, 200, 0}}},
    {"field_199_9_by_99_9", 199.9f, 99.9f, nullptr, {{39, 90, 179, 59}, {9, 49, 189, 16}, {0, 99, 199, 0}}},
};

class StatutoryStamp : public ::testing::TestWithParam<StampCase> {};

// BuildStatutoryAppearance must return 1 and lay out the boxes above. The heading and the
// certificate lines must come out in cp1251, with the certificate details given by FakeCore. The
// border stream must come last, and the logo must come first as an image entry that holds its
// path.
TEST_P(StatutoryStamp, LaysOutItsBoxes) {
    FakeCore core;
    CAppearanceContent content;
    const StampCase& c = GetParam();
    EXPECT_EQ(zv::plugin::BuildStatutoryAppearance(content, core, FakeCore::handle(1), c.width, c.height, c.logo), 1);
    ASSERT_EQ(content.entries().size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(boxOf(content.entries()[i]), c.boxes[i]) << i;
    const auto& entries = content.entries();
    // The heading is third from the end with or without a logo, so this index works for every
    // case.
    const std::size_t heading = entries.size() - 3;
    EXPECT_EQ(entries[heading].text, cp1251(u"     ДОКУМЕНТ ПОДПИСАН\nЭЛЕКТРОННОЙ ПОДПИСЬЮ"));
    // The model keeps -1 as the heading's font size, and StampOnATurnedPage shows it laid out as
    // 0.
    EXPECT_EQ(entries[heading].fontSize, -1);
    EXPECT_EQ(entries[heading + 1].text,
              cp1251(u"Сертификат: 01AB\nВладелец: Иванов\nДействителен: с 01.01.2024 по 01.01.2026"));
    EXPECT_EQ(entries.back().specialKind, zv::plugin::SpecialStream);
    // rfind(prefix, 0) == 0 checks that the text starts with the border path's opening.
    EXPECT_EQ(entries.back().text.rfind("q\n2 w\n0.0 0.0 0.0 RG\n2.0000 12.0000 m\n", 0), 0u);
    if (c.logo != nullptr && *c.logo != '\0') {
        EXPECT_EQ(entries[0].specialKind, zv::plugin::SpecialImage);
        EXPECT_EQ(entries[0].text, c.logo);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StatutoryStamp, ::testing::ValuesIn(kStampCases), CaseName());

// A null buffer is refused. For 200 by 100 the path is drawn with a 2-point line, inset 2 points
// from each edge, so x runs from 2 to 198 and y from 2 to 98. Each corner is a "v" curve that
// starts and ends 10 points from the corner.
TEST(BorderPath, RoundedRectangleInsetByTwoPoints) {
    char buffer[zv::plugin::kFormatBufferSize];
    EXPECT_FALSE(zv::plugin::FormatBorderPath(200, 100, nullptr));
    ASSERT_TRUE(zv::plugin::FormatBorderPath(200, 100, buffer));
    EXPECT_STREQ(buffer,
                 "q\n2 w\n0.0 0.0 0.0 RG\n2.0000 12.0000 m\n2.0000 88.0000 l\n2.0000 98.0000 12.0000 98.0000 v\n"
                 "188.0000 98.0000 l\n198.0000 98.0000 198.0000 88.0000 v\n198.0000 12.0000 l\n"
                 "198.0000 2.0000 188.0000 2.0000 v\n12.0000 2.0000 l\n2.0000 2.0000 2.0000 12.0000 v\nS\nQ");
}

// The entry is 60 by 20 and the image 100 by 50, a 2:1 ratio. Filling the height of 20 gives a
// width of 40, which fits inside 60. The image is clipped to "10 20 40 20 re" and scaled by "40 0
// 0 20 10 20 cm" at the box's lower-left corner.
TEST(LogoPlacement, KeepsProportionsAtTheLowerLeftCorner) {
    AppearanceEntry e;
    e.left = 10;
    e.bottom = 20;
    e.right = 70;
    e.top = 40;
    EXPECT_EQ(
        zv::plugin::logoPlacement(e, 100, 50),
        "q\n10.0000 20.0000 40.0000 20.0000 re\nW*\nn\nq\n40.0000 0 0 20.0000 10.0000 20.0000 cm\n/Im0 Do\nQ\nQ\n");
}

// Sizes are 16.16 fixed point, so 200 << 16 means 200 points. /Rotate 90 and 270 swap width and
// height, and the frame turns by 360 minus /Rotate (90 gives 270). 45 is not a multiple of 90 and
// leaves the box unturned.
TEST(LayoutFrame, PageRotationTurnsTheBox) {
    struct Case {
        std::int32_t rotate, right, top, rotation;
    };
    for (const Case& c : {Case{90, 100, 200, 270}, Case{180, 200, 100, 180}, Case{270, 100, 200, 90},
                          Case{0, 200, 100, 0}, Case{45, 200, 100, 0}}) {
        const auto f = zv::plugin::layoutFrame({200 << 16, 100 << 16, c.rotate});
        EXPECT_EQ(f.right, c.right << 16) << c.rotate;
        EXPECT_EQ(f.top, c.top << 16) << c.rotate;
        EXPECT_EQ(f.rotation, c.rotation) << c.rotate;
    }
}

// /Rotate is inheritable: a page that has none takes the nearest one up the
// page tree; any multiple of 90 counts, turned into 0-270.
TEST(WidgetGeometry, PageRotationFromThePageTree) {
    // Case by case: -90 becomes 270, 450 becomes 90 and 720 becomes 0. A parent's 45 gives 0 even
    // though the root has 90, so the nearest /Rotate is used even when it is not a multiple of 90.
    struct Case {
        int onPage;    // -1: the page has none
        int onParent;  // -1: its parent has none
        int onRoot;
        std::int32_t expected;
    };
    for (const Case& c : {Case{-1, -1, 90, 90}, Case{-1, 270, 90, 270}, Case{180, 270, 90, 180}, Case{-1, -90, -1, 270},
                          Case{450, -1, -1, 90}, Case{-1, -1, -1, 0}, Case{-1, 720, -1, 0}, Case{-1, 45, 90, 0}}) {
        plugintest::FakeHost host;
        // The widget's last argument is the page's own /Rotate. The page is reached through the
        // widget's /P, and the chain page, parent, root is built below.
        ZvObj* widget = host.widget(10, 20, 210, 120, c.onPage);
        plugintest::FakeObj* page = plugintest::FakeHost::of(widget)->dict["P"];
        plugintest::FakeObj* parent = host.object(ZV_COS_DICT);
        plugintest::FakeObj* root = host.object(ZV_COS_DICT);
        page->dict["Parent"] = parent;
        parent->dict["Parent"] = root;
        // /Rotate is set only on the nodes whose case value is not -1.
        for (auto [node, value] : {std::pair{parent, c.onParent}, std::pair{root, c.onRoot}}) {
            if (value == -1) continue;
            plugintest::FakeObj* r = host.object(ZV_COS_INTEGER);
            r->integer = value;
            node->dict["Rotate"] = r;
        }
        EXPECT_EQ(zv::plugin::widgetGeometry(host, widget).pageRotation, c.expected)
            << c.onPage << " " << c.onParent << " " << c.onRoot;
    }
}

// A page that is its own /Parent must not make the lookup loop, and the rotation then comes out as
// 0.
TEST(WidgetGeometry, ParentLoopEndsUnturned) {
    plugintest::FakeHost host;
    ZvObj* widget = host.widget(0, 0, 100, 50);
    plugintest::FakeObj* page = plugintest::FakeHost::of(widget)->dict["P"];
    page->dict["Parent"] = page;
    EXPECT_EQ(zv::plugin::widgetGeometry(host, widget).pageRotation, 0);
}

// A small JPEG for the tests below. Passing false drops its last two bytes.
Bytes jpeg(bool withEnd = true) {
    Bytes b{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0,    1,    1,    0,    0,    1,   0,
            1,    0,    0,    0xFF, 0xC0, 0x00, 0x0B, 8,    0x00, 0x32, 0x00, 0x64, 1,    1,    0x11, 0,   0xFF,
            0xDA, 0x00, 0x08, 1,    1,    0,    0,    0x3F, 0,    0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD9};
    if (!withEnd) b.resize(b.size() - 2);
    return b;
}

// isCompleteJpeg must refuse a JPEG with no end, one cut to 30 bytes, a PNG header, an empty
// buffer and one with no frame header. jpegComponents must also give no value when there is no
// frame.
TEST(JpegCheck, WholeJpegOnly) {
    EXPECT_TRUE(zv::plugin::isCompleteJpeg(jpeg()));
    EXPECT_FALSE(zv::plugin::isCompleteJpeg(jpeg(false)));
    Bytes cut = jpeg();
    cut.resize(30);
    EXPECT_FALSE(zv::plugin::isCompleteJpeg(cut));
    const Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    EXPECT_FALSE(zv::plugin::isCompleteJpeg(png));
    EXPECT_FALSE(zv::plugin::isCompleteJpeg({}));
    Bytes noFrame = jpeg();
    noFrame[21] = 0xE1;  // the frame header made an application segment
    EXPECT_FALSE(zv::plugin::isCompleteJpeg(noFrame));
    EXPECT_FALSE(zv::plugin::jpegComponents(noFrame));

    // The picture's colour space follows its components.
    EXPECT_EQ(zv::plugin::jpegComponents(jpeg()), 1);
    Bytes colour = jpeg();
    // Setting this byte to 3 must make jpegComponents report 3 components.
    colour[29] = 3;
    EXPECT_EQ(zv::plugin::jpegComponents(colour), 3);
    // One, three and four components map to DeviceGray, DeviceRGB and DeviceCMYK.
    EXPECT_STREQ(zv::plugin::jpegColorSpace(1), "DeviceGray");
    EXPECT_STREQ(zv::plugin::jpegColorSpace(3), "DeviceRGB");
    EXPECT_STREQ(zv::plugin::jpegColorSpace(4), "DeviceCMYK");
}

// The script's description, read from "oCustomAppearance".
class CustomLayout : public PluginFixture {
protected:
    // Adds "oCustomAppearance" to the parameters, where BuildCustomAppearance reads the
    // description.
    FakeDict& description() { return host.putDict(*parameters, "oCustomAppearance"); }
    // Adds entry i to a list and writes the coordinates as integers under "0", "1", and so on. An
    // empty list of coordinates writes no "coords" entry at all.
    FakeDict& entry(FakeDict& list, int i, std::initializer_list<std::int32_t> coords) {
        FakeDict& e = host.putDict(list, std::to_string(i));
        if (coords.size() != 0) {
            FakeDict& c = host.putDict(e, "coords");
            int k = 0;
            for (std::int32_t v : coords) host.putInteger(c, std::to_string(k++), v);
        }
        return e;
    }
    bool build() {
        return zv::plugin::BuildCustomAppearance(state, content, FakeCore::handle(1), FakeHost::asDict(parameters));
    }
    // Each test starts with empty parameters that the host owns.
    FakeDict* parameters = host.dict();
    CAppearanceContent content;
};

// A "Reason" field with an empty reason parameter still yields a line, and a field with no font
// size gets 0. When both type and text are given, the type wins: the "CN" entry shows the owner
// line and not "X". Three coordinates give a bottom of 0, the description's "font" becomes the
// content's font, and no error reaches the script.
TEST_F(CustomLayout, ReasonWithEmptyParameterAndCertificateFields) {
    FakeDict& d = description();
    FakeDict& texts = host.putDict(d, "textFields");
    host.putText(entry(texts, 0, {10, 50, 190, 30}), "type", u"Reason");
    FakeDict& cn = entry(texts, 1, {1, 2, 3});
    host.putText(cn, "type", u"CN");
    host.putText(cn, "text", u"X");
    FakeDict& literal = entry(texts, 2, {5, 6, 7, 8});
    host.putText(literal, "text", u"Подписано");
    host.putInteger(literal, "fontSize", 12);
    host.putText(d, "font", u"Times-Roman");
    host.putText(*parameters, "reason", u"");
    ASSERT_TRUE(build());
    ASSERT_EQ(content.entries().size(), 3u);
    EXPECT_EQ(content.entries()[0].text, cp1251(u"Причина: отсутствует"));
    EXPECT_EQ(boxOf(content.entries()[0]), (Box{10, 50, 190, 30}));
    EXPECT_EQ(content.entries()[0].fontSize, 0);
    EXPECT_EQ(content.entries()[1].text, cp1251(u"Владелец: Иванов"));
    EXPECT_EQ(boxOf(content.entries()[1]), (Box{1, 2, 3, 0}));
    EXPECT_EQ(content.entries()[2].text, cp1251(u"Подписано"));
    EXPECT_EQ(content.entries()[2].fontSize, 12);
    EXPECT_EQ(content.fontName(), "Times-Roman");
    EXPECT_TRUE(host.scripts.empty());
}

// Image entries come before text entries, in list order. An image path stays UTF-8 while text is
// converted to cp1251, and with no "font" the font name stays empty.
TEST_F(CustomLayout, LocationAndPictures) {
    FakeDict& d = description();
    FakeDict& images = host.putDict(d, "Images");
    host.putText(entry(images, 0, {0, 10, 10, 0}), "sValue", u"/first.jpg");
    host.putText(entry(images, 1, {0, 20, 20, 0}), "sValue", u"/logos/второй.jpg");
    FakeDict& texts = host.putDict(d, "textFields");
    host.putText(entry(texts, 0, {0, 1, 2, 3}), "type", u"Location");
    host.putText(*parameters, "location", u"Москва");
    ASSERT_TRUE(build());
    ASSERT_EQ(content.entries().size(), 3u);
    EXPECT_EQ(content.entries()[0].specialKind, zv::plugin::SpecialImage);
    // Paths stay UTF-8 for the file system.
    EXPECT_EQ(content.entries()[1].text, "/logos/второй.jpg");
    EXPECT_EQ(content.entries()[2].text, cp1251(u"Местонахождение: Москва"));
    EXPECT_EQ(content.fontName(), "");
}

// arrange puts one defect into the parameters or the description. message is the error that the
// script must receive.
struct BadLayout {
    const char* name;
    void (*arrange)(FakeHost&, FakeDict& parameters, FakeDict& description);
    std::u16string message;
};

// Makes "textFields" with an entry "0". Passing false leaves out its "coords" dictionary.
FakeDict& textEntry(FakeHost& h, FakeDict& d, bool coords = true) {
    FakeDict& e = h.putDict(h.putDict(d, "textFields"), "0");
    if (coords) h.putDict(e, "coords");
    return e;
}

// Each case holds one defect. Type names are case-sensitive, so "reason" is unknown. A "Reason"
// type with no reason parameter fails, and so does an entry with neither type nor text.
// Coordinates that are missing or given as text fail too, as do lists that are not dictionaries
// and list members that are not dictionaries. An image with no "sValue" fails as well.
const BadLayout kBadLayouts[] = {
    {"lower_case_type", [](FakeHost& h, FakeDict&, FakeDict& d) { h.putText(textEntry(h, d), "type", u"reason"); },
     u"свойство с указанным именен не существует."},
    {"reason_parameter_missing",
     [](FakeHost& h, FakeDict&, FakeDict& d) { h.putText(textEntry(h, d), "type", u"Reason"); },
     u"не задано значение параметра представления подписи."},
    {"neither_type_nor_text", [](FakeHost& h, FakeDict&, FakeDict& d) { textEntry(h, d); },
     u"необходимо задать содержимое текстового поля либо название стандартного поля."},
    {"coords_missing", [](FakeHost& h, FakeDict&, FakeDict& d) { h.putText(textEntry(h, d, false), "text", u"x"); },
     u"Не заданы координаты поля."},
    {"coords_not_a_list",
     [](FakeHost& h, FakeDict&, FakeDict& d) {
         FakeDict& e = h.putDict(h.putDict(d, "textFields"), "0");
         h.putText(e, "text", u"x");
         h.putText(e, "coords", u"1,2,3,4");
     },
     u"Не удалось получить значение объекта сoords."},
    {"text_fields_not_a_list", [](FakeHost& h, FakeDict&, FakeDict& d) { h.putText(d, "textFields", u"x"); },
     u"не удалось получить объект textFields."},
    {"text_field_entry_missing",
     [](FakeHost& h, FakeDict&, FakeDict& d) { h.putText(h.putDict(d, "textFields"), "1", u"x"); },
     u"не удалось получить значение свойства textField."},
    {"images_not_a_list", [](FakeHost& h, FakeDict&, FakeDict& d) { h.putInteger(d, "Images", 1); },
     u"ошибка при задании значения Images."},
    {"image_entry_missing", [](FakeHost& h, FakeDict&, FakeDict& d) { h.putText(h.putDict(d, "Images"), "0", u"x"); },
     u"не удалось получить значение свойства Images."},
    {"image_without_value", [](FakeHost& h, FakeDict&, FakeDict& d) { h.putDict(h.putDict(d, "Images"), "0"); },
     u"не указано значение поля картинки."},
};

class BadCustomLayout : public CustomLayout, public ::testing::WithParamInterface<BadLayout> {};

// A bad layout must make build() fail and leave the expected error as the last script line.
TEST_P(BadCustomLayout, ReportsToTheScript) {
    GetParam().arrange(host, *parameters, description());
    EXPECT_FALSE(build());
    EXPECT_EQ(host.lastScript(), errorLine(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCustomLayout, ::testing::ValuesIn(kBadLayouts), CaseName());

// The model made into objects through the host.
class AppearanceObjects : public PluginFixture {
protected:
    // The request starts with its own size. out is reset first, so a failing call cannot leave an
    // earlier form behind, and the handler's return code is passed back.
    std::int32_t create(ZvObj* widget) {
        ZvAppearanceRequest r{sizeof r, FakeHost::document(), widget, nullptr};
        out = nullptr;
        return handler->CreateAppearance(nullptr, &out, &r);
    }
    ZvObj* out = nullptr;
};

// With no entries, CreateAppearance returns -2, sets the exception text and makes no layout call.
TEST_F(AppearanceObjects, EmptyModelIsNoAppearance) {
    EXPECT_EQ(create(host.widget(0, 0, 200, 100)), -2);
    EXPECT_EQ(exception(), u"Ошибка при создании настраиваемого отображения подписи.");
    EXPECT_TRUE(host.layouts.empty());
}

// The stamp is built for 100 by 200 while the widget is 200 by 100 on a page turned by 90. The
// layout box is turned to 100 wide and 200 high, and the layered content is rotated 270 with the
// widget's own size. The heading's -1 becomes 0, the border stream reaches the layout as
// "<stream>", and all texts made are released (liveTexts 0).
TEST_F(AppearanceObjects, StampOnATurnedPage) {
    zv::plugin::BuildStatutoryAppearance(engine().appearance, core, FakeCore::handle(1), 100, 200, "");
    ASSERT_EQ(create(host.widget(0, 0, 200, 100, 90)), 1);
    ASSERT_EQ(host.layouts.size(), 1u);
    const LayoutCall& layout = host.layouts[0];
    EXPECT_EQ(layout.box.right, 100 << 16);
    EXPECT_EQ(layout.box.top, 200 << 16);
    EXPECT_EQ(layout.requestSize, 104u);
    EXPECT_EQ(layout.font, "Helvetica");
    ASSERT_EQ(layout.texts.size(), 3u);
    EXPECT_EQ(layout.texts[0], cp1251(u"     ДОКУМЕНТ ПОДПИСАН\nЭЛЕКТРОННОЙ ПОДПИСЬЮ"));
    EXPECT_EQ(layout.fontSizes[0], 0);
    EXPECT_EQ(layout.texts[2], "<stream>");
    ASSERT_EQ(host.layered.size(), 1u);
    EXPECT_EQ(host.layered[0].rotation, 270);
    EXPECT_EQ(host.layered[0].width, 200 << 16);
    EXPECT_EQ(host.layered[0].height, 100 << 16);
    EXPECT_EQ(host.layered[0].flags[2], 1);
    FakeObj* form = FakeHost::of(out);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->dict["Subtype"]->name, "Form");
    EXPECT_EQ(form->dict["Matrix"]->array.size(), 6u);
    EXPECT_EQ(host.liveTexts, 0);
}

// The logo box and image size are those of the LogoPlacement test, so the content starts with the
// same clip. Only the text entry is laid out, with 12 as 12 << 16. The XObject Im0 keeps the JPEG
// bytes unchanged with DCTDecode, DeviceGray for one component, and Width and Height from
// core.imageSizes.
TEST_F(AppearanceObjects, LogoIsDrawnFirstAndKeptBesideOtherResources) {
    core.files["/logo.jpg"] = jpeg();
    core.imageSizes["/logo.jpg"] = {100, 50};
    engine().appearance.AddSpecialEntry("/logo.jpg", 10, 40, 70, 20, 0, zv::plugin::SpecialImage);
    engine().appearance.AddTextEntry("A", 0, 10, 10, 0, 12);
    ASSERT_EQ(create(host.widget(0, 0, 200, 100)), 1);
    ASSERT_EQ(host.layouts[0].texts.size(), 1u) << "image entries are not laid out";
    EXPECT_EQ(host.layouts[0].fontSizes[0], 12 << 16);
    FakeObj* content = FakeHost::of(host.layered[0].content);
    EXPECT_EQ(content->data.rfind("q\n10.0000 20.0000 40.0000 20.0000 re\n", 0), 0u);
    EXPECT_NE(content->data.find("% content\n"), std::string::npos);
    FakeObj* resources = content->dict["Resources"];
    FakeObj* image = resources->dict["XObject"]->dict["Im0"];
    const Bytes logo = jpeg();
    EXPECT_EQ(image->data, std::string(logo.begin(), logo.end()));
    EXPECT_EQ(image->dict["Filter"]->name, "DCTDecode");
    EXPECT_EQ(image->dict["ColorSpace"]->name, "DeviceGray");
    EXPECT_EQ(image->dict["Width"]->integer, 100);
    EXPECT_EQ(image->dict["Height"]->integer, 50);
    EXPECT_EQ(resources->dict["ProcSet"]->array[10]->name, "ImageC");
}

// A cut JPEG, a PNG and an empty file all return -1 with the image error. A file that cannot be
// found also returns -1. When ReadFileData throws, the result is -1 with the unexpected-failure
// text for 603.
TEST_F(AppearanceObjects, UnusableLogoIsMessage130) {
    Bytes truncated = jpeg();
    truncated.resize(40);
    const Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                    'I',  'H', 'D', 'R', 0,    0,    0,    1,    0, 0, 0, 1};
    for (const Bytes& logo : {truncated, png, Bytes()}) {
        core.files["/logo"] = logo;
        core.imageSizes["/logo"] = {1, 1};
        // Clearing keeps a single image entry in each round.
        engine().appearance.ClearEntries();
        engine().appearance.AddSpecialEntry("/logo", 0, 10, 10, 0, 0, zv::plugin::SpecialImage);
        EXPECT_EQ(create(host.widget(0, 0, 20, 10)), -1);
        EXPECT_EQ(exception(), u"An error occurred when adding an image to the signature appearance.");
    }
    core.files.clear();
    EXPECT_EQ(create(host.widget(0, 0, 20, 10)), -1);
    core.throwIn = "ReadFileData";
    EXPECT_EQ(create(host.widget(0, 0, 20, 10)), -1);
    EXPECT_EQ(exception(), zv::plugin::DSHandler::unexpectedFailureText(603));
}

// GetSigProperties chooses the builder from "appearanceType".
class AppearanceChoice : public PluginFixture {
protected:
    // Two BeginOperation calls come first, then a PerformOperation given a certificate and a
    // cadesType, which must succeed before GetSigProperties can run.
    void SetUp() override {
        PluginFixture::SetUp();
        handler->BeginOperation(nullptr, nullptr, 13, nullptr, nullptr, 0);
        handler->BeginOperation(nullptr, nullptr, 1, nullptr, nullptr, 0);
        host.putText(host.putDict(*parameters, "oEndUserSignCert"), "binary", u"3003");
        host.putNumber(*parameters, "cadesType", 1);
        ASSERT_EQ(handler->PerformOperation(nullptr, 1, FakeHost::asDict(parameters), 0), 1);
    }
    // Calls GetSigProperties with the parameters, an empty certificate dictionary, a 200 by 100
    // widget and the appearance dictionary. It records whether the appearance's "type" became
    // "ZarvenaAP" and returns how many entries the engine's model holds.
    std::size_t run() {
        ZvSigPropertiesRequest r{};
        r.parameters = FakeHost::asDict(parameters);
        r.certificates = FakeHost::asDict(host.dict());
        r.widget = host.widget(0, 0, 200, 100);
        r.appearance = FakeHost::asDict(appearance);
        EXPECT_EQ(handler->GetSigProperties(nullptr, &r), 1);
        named = host.getString(FakeHost::asDict(appearance), "type") == "ZarvenaAP";
        return engine().appearance.entries().size();
    }
    FakeDict* parameters = host.dict();
    FakeDict* appearance = host.dict();
    bool named = false;
};

// Type 4 gives 3 entries, as many as the statutory stamp has without a logo. Type 8 gives nothing
// and no name, and 16 gives no entries but a name. With text fields, no type or type 1 gives the
// custom layout's one entry, and neither type nor fields gives nothing.
TEST_F(AppearanceChoice, ByAppearanceType) {
    struct Case {
        std::optional<std::int32_t> type;
        bool textFields;
        std::size_t entries;
        bool named;
    };
    for (const Case& c :
         {Case{4, false, 3, true}, Case{8, false, 0, false}, Case{16, false, 0, true},
          Case{std::nullopt, true, 1, true}, Case{1, true, 1, true}, Case{std::nullopt, false, 0, false}}) {
        FakeDict& d = host.putDict(*parameters, "oCustomAppearance");
        if (c.type) host.putInteger(d, "appearanceType", *c.type);
        if (c.textFields) {
            FakeDict& e = host.putDict(host.putDict(d, "textFields"), "0");
            host.putText(e, "text", u"x");
            host.putDict(e, "coords");
        }
        host.putDict(d, "Images");
        // Clearing both means the count and the name reflect only this round's call.
        appearance->values.clear();
        engine().appearance.ClearEntries();
        EXPECT_EQ(run(), c.entries) << c.type.value_or(-1);
        EXPECT_EQ(named, c.named) << c.type.value_or(-1);
    }
    // None of the choices may report an error to the script.
    EXPECT_TRUE(host.scripts.empty());
}

}  // namespace
}  // namespace plugintest
