// The real host, the real plug-in and the real core: signing on the script
// road in every CAdES form, directly and through the broker of a sandboxed
// host, validation through the handler, the appearances as rendered, and
// bad input.

#include <sys/types.h>
#include <unistd.h>

#include "EndToEndSupport.h"

namespace e2e {
namespace {

// Exercises the host, the plug-in and the core end to end. Each CAdES form is signed and validated
// in the host's own process and again through the broker of a sandboxed host. Signature
// appearances are rendered, and the dark and red pixels are counted in boxes relative to the field
// at x 100..300, y 200..300. Bad appearances and certificates must be refused with their message
// and leave the document as it was. Start-up must fail without a bindable core, with an old
// handshake or without the sandbox table. kStampJson asks for appearance type 4 with no logo.
constexpr char kStampJson[] =
    R"({"pageNumber": "0","coords" : [100,300,300,200],"customAppearance": { "appearanceType" : 4,"logoFile" : "" }})";

std::string stampWithLogo(const fs::path& logo) {
    std::string path;
    // Backslashes are doubled so the path is a valid JSON string.
    for (char c : logo.string()) path += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return R"({"pageNumber": "0","coords" : [100,300,300,200],"customAppearance": { "appearanceType" : 4,"logoFile" : ")" +
           path + R"(" }})";
}

// Whether a broker serving this process runs.
bool brokerRunsForUs() {
    // A broker is identified as a process whose command line contains zvpdfbroker and --proc=
    // followed by this test's process id.
    const std::string proc = "--proc=" + std::to_string(::getpid());
    std::error_code ec;
    // Errors go to ec instead of throwing. A process without a readable cmdline yields an empty
    // string and does not match.
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Arguments are separated by NUL bytes; they become spaces so a single search covers all
        // of them.
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
        if (cmdline.find("zvpdfbroker") != std::string::npos && cmdline.find(proc) != std::string::npos) return true;
    }
    return false;
}

struct FormCase {
    const char* name;
    std::int32_t cadesType;
    bool timeStamped;
};

// CAdES types 1, 5 and 93; only the last two ask for a time-stamp.
const FormCase kForms[] = {{"cades_bes", 1, false}, {"cades_t", 5, true}, {"cades_x_long_type_1", 93, true}};

class ScriptRoad : public EndToEnd, public ::testing::WithParamInterface<FormCase> {
protected:
    // Signs a fresh document in the form of the case and validates it through
    // the handler; the same expectations hold on either road.
    void signAndValidate() {
        const FormCase& c = GetParam();
        const fs::path file = blankDocument("doc.pdf");
        SignRequest request;
        request.cadesType = c.cadesType;
        if (c.timeStamped) request.tsp = TestPki::url("ZV_TSA_URL");
        request.appearance = kStampJson;
        const Signed answer = sign(file, request);
        ASSERT_TRUE(answer.ok()) << answer.error();
        expectQpdfCheck(file);
        expectOpensslAccepts(file);

        // Cleared so the check below proves this validation stored the CAdES type.
        host_->scripts().erase("VerifiedCadesType");
        const auto outcomes = validate(file);
        ASSERT_EQ(outcomes.size(), 1u);
        const zv::host::ValidationOutcome& o = outcomes[0];
        ASSERT_TRUE(o.handled) << o.problem << Zarvena::text::utf16ToUtf8(o.errorMessage);
        EXPECT_EQ(o.filter, "Zarvena PDF");
        EXPECT_EQ(o.result->getInt("digest"), 7);
        EXPECT_EQ(o.result->getInt("trustFlags"), 0xFFFF);
        EXPECT_EQ(o.result->getInt("id"), 4);
        EXPECT_EQ(o.result->getInt("idFull"), 14);
        EXPECT_EQ(o.result->getInt("cadesType"), c.cadesType);
        EXPECT_FALSE(o.result->getText("errorMessage"));
        EXPECT_EQ(o.sigIconState, zv::host::IconValid);
        EXPECT_EQ(host_->scripts().value("VerifiedCadesType"), Zarvena::text::utf8ToUtf16(std::to_string(c.cadesType)));
        EXPECT_EQ(o.properties->getBinary("timestampBinary").has_value(), c.timeStamped);
        EXPECT_EQ(o.properties->getString("timestampTime").has_value(), c.timeStamped);
        // Trusted_M is present, and true, only for time-stamped forms.
        EXPECT_EQ(o.properties->getBool("Trusted_M"), c.timeStamped ? std::optional<bool>(true) : std::nullopt);
        if (c.timeStamped) {
            EXPECT_FALSE(o.properties->getString("timestampTime")->empty());
            EXPECT_GT(o.properties->getBinary("timestampBinary")->size(), 100u);
        }
        // The handler's own words for the host (Russian: the stored default).
        EXPECT_NE(o.statusText.find(u"Подпись действительна."), std::u16string::npos)
            << Zarvena::text::utf16ToUtf8(o.statusText);
    }
};

TEST_P(ScriptRoad, SignsAndValidatesInTheHostsProcess) {
    start();
    ASSERT_TRUE(pluginRunning());
    signAndValidate();
    // A host that is not sandboxed signs in its own process without a broker.
    EXPECT_FALSE(brokerRunsForUs());
    // Events are handled only while a core call outlasts the plug-in's wait
    // interval, which a fast machine may never reach here; RunOnWorkerTest
    // checks that with a call of known length.
    EXPECT_FALSE(host_->waitCursorShown());
}

TEST_P(ScriptRoad, SignsAndValidatesThroughTheBrokerOfASandboxedHost) {
    zv::host::HostOptions options;
    options.product = "Reader";
    options.majorVersion = 11;
    // A Reader 11 host in protected mode makes the plug-in work through a broker, which must
    // already be running before any signing.
    options.protectedMode = true;
    start(options);
    ASSERT_TRUE(pluginRunning()) << (host_->plugins().empty() ? "" : host_->plugins()[0].failure);
    EXPECT_TRUE(brokerRunsForUs());
    signAndValidate();
}

INSTANTIATE_TEST_SUITE_P(Forms, ScriptRoad, ::testing::ValuesIn(kForms),
                         [](const auto& p) { return std::string(p.param.name); });

// The field on the page: x 100..300, y 200..300.
constexpr double kLeft = 100, kBottom = 200, kRight = 300, kTop = 300;

TEST_F(EndToEnd, StatutoryStampIsDrawnInItsBoxes) {
    start();
    const fs::path file = blankDocument("stamp.pdf");
    SignRequest request;
    request.appearance = kStampJson;
    ASSERT_TRUE(sign(file, request).ok());
    const Raster page = Raster::render(file, scratch_.path());
    ASSERT_TRUE(page.valid());
    // The 1-point margin around the field allows for antialiased edges; nothing may be drawn
    // beyond it.
    EXPECT_EQ(page.inkOutside(kLeft - 1, kBottom - 1, kRight + 1, kTop + 1), 0);
    // The frame: a 2-point line inset by 2 points.
    EXPECT_GT(page.ink(kLeft + 1, kBottom + 20, kLeft + 4, kTop - 20), 50) << "left side of the frame";
    EXPECT_GT(page.ink(kLeft + 20, kTop - 4, kRight - 20, kTop - 1), 150) << "top side of the frame";
    EXPECT_GT(page.ink(kRight - 4, kBottom + 20, kRight - 1, kTop - 20), 50) << "right side of the frame";
    EXPECT_GT(page.ink(kLeft + 20, kBottom + 1, kRight - 20, kBottom + 4), 150) << "bottom side of the frame";
    // The heading (40, 90, 180, 60) and the certificate's lines (10, 50, 190, 16).
    EXPECT_GT(page.ink(kLeft + 40, kBottom + 60, kLeft + 180, kBottom + 90), 20) << "heading";
    EXPECT_GT(page.ink(kLeft + 10, kBottom + 16, kLeft + 190, kBottom + 50), 20) << "certificate lines";
    // Between them, left of the heading, nothing.
    EXPECT_EQ(page.ink(kLeft + 5, kBottom + 51, kLeft + 39, kBottom + 59), 0);
}

TEST_F(EndToEnd, StatutoryStampWithLogo) {
    start();
    const fs::path file = blankDocument("logo.pdf");
    SignRequest request;
    // The logo box spans 39 points across and 37 up, so the 20 by 20 JPEG is scaled to 37 by 37.
    request.appearance = stampWithLogo(redJpeg(20, 20));
    const Signed answer = sign(file, request);
    ASSERT_TRUE(answer.ok()) << answer.error();
    expectQpdfCheck(file);
    const Raster page = Raster::render(file, scratch_.path());
    ASSERT_TRUE(page.valid());
    // The logo box (8, 90, 47, 53): a square logo scaled to 37 × 37 at its
    // lower-left corner.
    EXPECT_GT(page.red(kLeft + 10, kBottom + 55, kLeft + 43, kBottom + 88), 900);
    EXPECT_EQ(page.red(0, 0, 595, 842) - page.red(kLeft + 7, kBottom + 52, kLeft + 48, kBottom + 91), 0);
    EXPECT_GT(page.ink(kLeft + 50, kBottom + 60, kLeft + 180, kBottom + 90), 20) << "heading right of the logo";
    EXPECT_EQ(page.inkOutside(kLeft - 1, kBottom - 1, kRight + 1, kTop + 1), 0);
}

TEST_F(EndToEnd, CustomAppearanceTextsAndImage) {
    start();
    const fs::path file = blankDocument("custom.pdf");
    const fs::path logo = redJpeg(20, 20);
    SignRequest request;
    request.reason = "";
    request.appearance = R"({"pageNumber": "0","coords" : [100,300,300,200],"customAppearance": {"appearanceType": 16,
        "textFields": [{"type": "CN", "coords": [10, 95, 190, 75]},
                       {"type": "Reason", "coords": [10, 60, 140, 40], "fontSize": 10}],
        "Images": [{"sValue": ")" +
                         logo.string() + R"(", "coords": [150, 35, 190, 5]}]}})";
    const Signed answer = sign(file, request);
    ASSERT_TRUE(answer.ok()) << answer.error();
    expectQpdfCheck(file);
    expectOpensslAccepts(file);
    const Raster page = Raster::render(file, scratch_.path());
    ASSERT_TRUE(page.valid());
    EXPECT_GT(page.ink(kLeft + 10, kBottom + 75, kLeft + 190, kBottom + 95), 20) << "CN";
    EXPECT_GT(page.ink(kLeft + 10, kBottom + 40, kLeft + 140, kBottom + 60), 20) << "reason";
    EXPECT_EQ(page.ink(kLeft + 10, kBottom + 61, kLeft + 190, kBottom + 74), 0) << "between the texts";
    // The picture keeps its proportions: 30 × 30 at the box's lower-left corner.
    EXPECT_GT(page.red(kLeft + 151, kBottom + 6, kLeft + 179, kBottom + 34), 700);
    EXPECT_EQ(page.red(0, 0, 595, 842) - page.red(kLeft + 149, kBottom + 4, kLeft + 191, kBottom + 36), 0);
    EXPECT_EQ(page.inkOutside(kLeft - 1, kBottom - 1, kRight + 1, kTop + 1), 0);
}

struct BadSigning {
    const char* name;
    std::string (*appearance)(const fs::path& scratch);
    std::int32_t cadesType;
    std::string certificateHex;  // empty: the test certificate
    std::u16string message;      // empty: any refusal
};

std::string noAppearance(const fs::path&) { return kStampJson; }
std::string notJpegLogo(const fs::path& scratch) {
    // A 29-byte file that is not a JPEG, given as the logo.
    writeFile(scratch / "logo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 29));
    return stampWithLogo(scratch / "logo.png");
}
std::string truncatedLogo(const fs::path& scratch) {
    // Reads the red.jpg made by redJpeg, which the test calls before the appearance function runs.
    // Half of the file is kept.
    const std::string jpeg = readFile(scratch / "red.jpg");
    writeFile(scratch / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    return stampWithLogo(scratch / "cut.jpg");
}
std::string imageWithoutValue(const fs::path&) {
    return R"({"pageNumber": "0","coords" : [100,300,300,200],"customAppearance": {"appearanceType": 16,
        "Images": [{"coords": [0, 10, 10, 0]}]}})";
}

const BadSigning kBadSignings[] = {
    {"unsupported_form", noAppearance, 2, "", u"Указанный формат подписи не поддерживается."},
    {"logo_not_a_jpeg", notJpegLogo, 1, "", u"Возникла ошибка при добавлении изображения в подпись."},
    {"logo_cut_short", truncatedLogo, 1, "", u"Возникла ошибка при добавлении изображения в подпись."},
    {"image_without_path", imageWithoutValue, 1, "", u"не указано значение поля картинки."},
    {"certificate_hex_odd_and_broken", noAppearance, 1, "3082G", u""},
};

class BadInput : public EndToEnd, public ::testing::WithParamInterface<BadSigning> {};

TEST_P(BadInput, RefusedWithTheMessageAndTheDocumentUntouched) {
    start();
    // Only provides the JPEG that truncatedLogo cuts short.
    redJpeg(20, 20);
    const fs::path file = blankDocument("bad.pdf");
    const std::string before = readFile(file);
    zv::host::AutomationDocument doc(*host_);
    ASSERT_EQ(doc.Open(file), -1);
    const BadSigning& c = GetParam();
    // An empty certificateHex means the valid test certificate, so the appearance or the form is
    // what gets refused.
    const std::string hex = c.certificateHex.empty() ? hexOf(TestPki::read("ee-2012-256.cer")) : c.certificateHex;
    const auto answer = doc.GetJSObject()->call(
        "ZVSign", {wide(hex), wide(""), std::int32_t{0}, wide("r"), wide("l"), wide("c"), wide(""), false, false,
                   wide(c.appearance(scratch_.path())), static_cast<std::uint32_t>(c.cadesType)});
    ASSERT_EQ(answer.kind, zv::host::ScriptValue::Kind::Text);
    // An empty message accepts any Text answer as the refusal.
    if (!c.message.empty()) {
        EXPECT_EQ(answer.text, c.message) << Zarvena::text::utf16ToUtf8(answer.text);
    }
    EXPECT_EQ(readFile(file), before);
    // The next signing starts afresh.
    SignRequest good;
    good.appearance = kStampJson;
    // Signing the same file again with good input must succeed, so the refused call left no state
    // behind.
    EXPECT_TRUE(sign(file, good).ok());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(kBadSignings),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(EndToEnd, CoreLibraryThatCannotBeBoundLeavesThePluginWithoutHandler) {
    // The installed path is the only place the lookup loads a known library
    // from: a file there that is no library, or a library without the
    // export, is a core that cannot be bound.
    const fs::path folder = scratch_ / "install";
    fs::create_directories(folder);
    ::setenv("ZVPDF_INSTALL_DIR", folder.c_str(), 1);
    // First a file that is not a library at all, then a copy of a real library that lacks the
    // core's export.
    for (const std::string& source : {std::string(), std::string(ZV_INSTALL_DIR "/libzvlib.so")}) {
        fs::remove(folder / "libzvpdfcore.so");
        if (source.empty())
            writeFile(folder / "libzvpdfcore.so", "not a library");
        else
            fs::copy_file(source, folder / "libzvpdfcore.so");
        start();
        const auto plugins = host_->plugins();
        ASSERT_EQ(plugins.size(), 1u);
        EXPECT_FALSE(plugins[0].initialised) << source;
        EXPECT_EQ(host_->handler(), nullptr);
        // A core that cannot be bound must not produce an alert.
        EXPECT_TRUE(host_->alerts().empty());
        // Each iteration starts its own host, so the previous one is dropped first.
        host_.reset();
    }
}

TEST_F(EndToEnd, HandshakeAndTableVersions) {
    struct Case {
        std::uint32_t handshake;
        bool reportsVersions;
        bool runs;
    };
    // Handshakes 0x30000 and 0x20000 run when the host reports table versions; 0x10000 does not
    // run, and neither does 0x20000 without the reports.
    for (const Case& c : {Case{0x30000, true, true}, Case{0x20000, true, true}, Case{0x10000, true, false},
                          Case{0x20000, false, false}}) {
        zv::host::HostOptions options;
        options.handshakeVersion = c.handshake;
        options.reportsTableVersions = c.reportsVersions;
        start(options);
        EXPECT_EQ(pluginRunning(), c.runs) << std::hex << c.handshake << " " << c.reportsVersions;
        host_.reset();
    }
}

TEST_F(EndToEnd, SandboxedHostWithoutSandboxTable) {
    zv::host::HostOptions options;
    options.product = "Reader";
    options.majorVersion = 11;
    options.protectedMode = true;
    // Offers every table except SandboxHFT to a protected-mode host.
    std::erase_if(options.tables, [](const zv::host::TableOffer& t) { return t.name == "SandboxHFT"; });
    start(options);
    EXPECT_FALSE(pluginRunning());
    ASSERT_EQ(host_->alerts().size(), 1u);
    // rfind with position 0 returns 0 only when the alert text starts with the message.
    EXPECT_EQ(host_->alerts()[0].text.rfind(u"Failed to init settings.", 0), 0u);
    EXPECT_FALSE(brokerRunsForUs());
}

}  // namespace
}  // namespace e2e
