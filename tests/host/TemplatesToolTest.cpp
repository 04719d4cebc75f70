// zvpdfhost templates: the listing and the preview, run in process.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "HostTestSupport.h"
#include "host/TemplatesTool.h"

namespace {

namespace fs = std::filesystem;

// Holds the exit status and everything written to standard output and standard error.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs the command in this process with string streams in place of the real output, so the tests
// can read both.
ToolRun templates(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = zv::host::runTemplatesCommand(arguments, out, err);
    return {status, out.str(), err.str()};
}

// Width and height from a PNG file's header.
std::pair<int, int> pngSize(const std::string& png) {
    // A PNG starts with its 8-byte signature, then the first chunk's length and type, so the width
    // and height sit big-endian at offsets 16 and 20. Input that is too short, or lacks the
    // signature, gives {0, 0} and so fails the size check.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto word = [&](std::size_t at) {
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

// The user folder holds plain.json, which shadows the installed one, and odd.json, which is
// malformed. The installed folder also holds law.json, which is statutory. ZVPDF_INSTALL_DIR
// points at lib, whose sibling share/zarvena/templates is the installed folder. TearDown unsets
// both variables instead of restoring earlier values.
class TemplatesTool : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(scratch_ / "data/zarvena/templates");
        fs::create_directories(scratch_ / "lib");
        fs::create_directories(scratch_ / "share/zarvena/templates");
        scratch_.write("share/zarvena/templates/plain.json",
                       R"({"description": "installed plain", "frame": {"border": "#000000"},
                           "texts": [{"text": "Подписал {signer}", "box": [0.05, 0.9, 0.95, 0.55]},
                                     {"field": "SerialNumber", "box": [0.05, 0.45, 0.95, 0.1]}]})");
        scratch_.write("share/zarvena/templates/law.json", R"({"description": "statutory", "kind": "statutory"})");
        scratch_.write("data/zarvena/templates/plain.json",
                       R"({"description": "mine", "texts": [{"text": "{date}", "box": [0, 1, 1, 0]}]})");
        scratch_.write("data/zarvena/templates/odd.json", R"({"texts": 1})");
        ::setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
        ::setenv("ZVPDF_INSTALL_DIR", (scratch_ / "lib").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("ZVPDF_INSTALL_DIR");
    }
    hosttest::Scratch scratch_;
};

// Each line is name, folder and description separated by tabs, sorted by name. odd stays in the
// list with its fault in place of a description, and the user's plain shadows the installed one.
TEST_F(TemplatesTool, ListsEachNameOnceWithItsFolderAndDescription) {
    const ToolRun r = templates({});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string user = (scratch_ / "data/zarvena/templates").string();
    const std::string installed = (scratch_ / "share/zarvena/templates").string();
    EXPECT_EQ(r.out, "law\t" + installed + "\tstatutory\n" + "odd\t" + user +
                         "\t(cannot be used: \"texts\" is not a list of texts)\n" + "plain\t" + user + "\tmine\n");
}

// Removing the user's plain lets the installed one, with its frame and serial-number field, be
// previewed.
TEST_F(TemplatesTool, PreviewsACustomTemplateAndRefusesWhatItCannotDraw) {
    fs::remove(scratch_ / "data/zarvena/templates/plain.json");
    const fs::path png = scratch_ / "plain.png";
    const ToolRun r = templates({"--preview", "plain", "--out", png.string(), "--width", "200", "--height", "60"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 144 dpi: two pixels a point, the stamp on a 12-point margin.
    EXPECT_EQ(pngSize(hosttest::readFile(png)), std::make_pair(448, 168));
    // The preview leaves no intermediate PDF beside the image.
    EXPECT_FALSE(fs::exists(png.string() + ".pdf"));

    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* says;
    } refused[] = {
        {{"--preview", "law", "--out", png.string()}, 1, "the statutory stamp"},
        {{"--preview", "nosuch", "--out", png.string()}, 1, "no template \"nosuch\""},
        {{"--preview", "odd", "--out", png.string()}, 1, "template \"odd\""},
        {{"--preview", "../x", "--out", png.string()}, 1, "not a template name"},
        {{"--preview", "plain", "--out", png.string(), "--width", "5"}, 1, "10..2000"},
        {{"--preview", "plain"}, 2, "go together"},
        {{"--preview", "plain", "--out", png.string(), "--width", "wide"}, 2, "--width needs a number"},
        {{"--list"}, 2, "unexpected argument --list"},
    };
    // Status 1 marks a refusal of the template or a value, and 2 marks misused arguments.
    for (const auto& c : refused) {
        const ToolRun bad = templates(c.arguments);
        EXPECT_EQ(bad.status, c.status) << c.says;
        EXPECT_NE(bad.err.find(c.says), std::string::npos) << bad.err;
    }
}

}  // namespace
