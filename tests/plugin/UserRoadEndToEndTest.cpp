// The host's user road with the real plug-in, the real core and the real
// dialogs library (bound through an installation folder that holds it),
// offscreen, in the host's process and through the broker of a sandboxed
// host: interactive signing and showing a signature.

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "EndToEndSupport.h"
#include "host/document/FieldSigner.h"
#include "host/validation/SignatureDisplay.h"
#include "support/InstalledLayout.h"

namespace e2e {
namespace {

struct RoadCase {
    const char* name;
    bool protectedMode;
};

const RoadCase kRoads[] = {{"in_process", false}, {"through_broker", true}};

class UserRoadEndToEnd : public EndToEnd, public ::testing::WithParamInterface<RoadCase> {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        const fs::path install = scratch_.path() / "install";
        testsupport::linkInstalledLayout(install, ZV_LIBRARY_DIR, ZV_UI_LIBRARY);
        ::setenv("ZVPDF_INSTALL_DIR", install.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Named before the host starts: the broker takes its environment
        // then, and reads the file anew at each dialog.
        script("");
        ::setenv("ZVPDF_UI_SCRIPT", scriptFile().c_str(), 1);
        ::setenv("ZVPDF_UI_SHOTS", ZV_SCREENSHOT_DIR, 1);
    }
    void TearDown() override {
        ::unsetenv("ZVPDF_UI_SCRIPT");
        EndToEnd::TearDown();
    }

    // Offscreen, the dialogs belong to no window whatever the id; the
    // handler asks for one all the same before it offers its certificates.
    zv::host::Host& startHost(std::uintptr_t window = 1) {
        zv::host::HostOptions options;
        options.window = window;
        if (GetParam().protectedMode) {
            options.product = "Reader";
            options.majorVersion = 11;
            options.protectedMode = true;
        }
        zv::host::Host& host = start(options);
        EXPECT_TRUE(pluginRunning()) << (host.plugins().empty() ? "" : host.plugins()[0].failure);
        return host;
    }
    fs::path scriptFile() const { return scratch_.path() / "user.txt"; }
    void script(const std::string& lines) { std::ofstream(scriptFile()) << lines; }

    zv::host::FieldOutcome signInteractively(const fs::path& file) {
        zv::host::PdfDocument* document = host_->openDocument(file);
        zv::host::FieldRequest request;
        request.interactive = true;
        request.rect = std::array<double, 4>{100, 300, 300, 200};
        zv::host::FieldOutcome outcome = zv::host::FieldSigner(*host_, host_->handler()).sign(*document, request);
        host_->closeDocument(document);
        return outcome;
    }
    zv::host::DisplayOutcome show(const fs::path& file) {
        zv::host::PdfDocument* document = host_->openDocument(file);
        zv::host::DisplayOutcome outcome = zv::host::SignatureDisplay(*host_).show(*document);
        host_->closeDocument(document);
        return outcome;
    }
    // Whether the process that runs the core (this one, or the broker
    // serving it) has the dialogs library loaded.
    bool dialogsLibraryLoaded() const {
        std::string pid = "self";
        if (GetParam().protectedMode) {
            pid.clear();
            const std::string proc = "--proc=" + std::to_string(::getpid());
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator("/proc", ec)) {
                std::ifstream in(entry.path() / "cmdline", std::ios::binary);
                const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (cmdline.find("zvpdfbroker") != std::string::npos && cmdline.find(proc) != std::string::npos)
                    pid = entry.path().filename().string();
            }
            if (pid.empty()) return false;
        }
        const fs::path ui(ZV_UI_LIBRARY);
        std::ifstream in(fs::path("/proc") / pid / "maps");
        const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return maps.find(ui.filename().string()) != std::string::npos;
    }
    std::string alertTexts() const {
        std::string texts;
        for (const zv::host::Alert& a : host_->alerts()) texts += Zarvena::text::utf16ToUtf8(a.text) + "\n";
        return texts;
    }
};

// The user cancels the certificate choice: the host stops quietly.
TEST_P(UserRoadEndToEnd, ClosedCertificateChoiceLeavesTheDocumentAsItWas) {
    startHost();
    const fs::path file = blankDocument("doc.pdf");
    script("certificates click cancel\n");
    const std::string before = readFile(file);
    const zv::host::FieldOutcome outcome = signInteractively(file);
    EXPECT_TRUE(outcome.cancelled) << Zarvena::text::utf16ToUtf8(outcome.message);
    EXPECT_FALSE(outcome.signedOk);
    EXPECT_TRUE(outcome.message.empty());
    EXPECT_TRUE(host_->alerts().empty()) << alertTexts();
    EXPECT_EQ(readFile(file), before);
    EXPECT_TRUE(dialogsLibraryLoaded());
}

// A script's signing leaves the handler non-interactive for its own road
// only: the user's next signing in the same host shows the dialog again.
TEST_P(UserRoadEndToEnd, AUserSigningAfterAScriptSigningAsksAgain) {
    startHost();
    const fs::path first = blankDocument("script.pdf");
    ASSERT_TRUE(sign(first, SignRequest{}).ok());
    const fs::path second = blankDocument("user.pdf");
    script("certificates select certificates 0\ncertificates click ok\n");
    const zv::host::FieldOutcome outcome = signInteractively(second);
    EXPECT_TRUE(outcome.signedOk) << Zarvena::text::utf16ToUtf8(outcome.message) << alertTexts();
}

// The handler offers its certificates only over a document's window: a
// host without one gets its alert as the refusal.
TEST_P(UserRoadEndToEnd, WithoutAWindowTheHandlerRefuses) {
    startHost(0);
    const fs::path file = blankDocument("doc.pdf");
    const std::string before = readFile(file);
    const zv::host::FieldOutcome outcome = signInteractively(file);
    EXPECT_FALSE(outcome.signedOk);
    EXPECT_FALSE(outcome.cancelled);
    ASSERT_EQ(host_->alerts().size(), 1u);
    EXPECT_EQ(outcome.message, host_->alerts()[0].text);
    EXPECT_EQ(readFile(file), before);
}

// The status closed without asking for the properties: one validation, no
// properties dialog.
TEST_P(UserRoadEndToEnd, ShowsTheStatusOfASignature) {
    startHost();
    const fs::path file = blankDocument("doc.pdf");
    const Signed answer = sign(file, SignRequest{});
    ASSERT_TRUE(answer.ok()) << answer.error();
    script("validationStatus click close\n");
    const zv::host::DisplayOutcome o = show(file);
    EXPECT_TRUE(o.problem.empty()) << o.problem;
    EXPECT_TRUE(o.statusShown);
    EXPECT_EQ(o.validations, 1);
    EXPECT_TRUE(o.answers.empty());
    EXPECT_TRUE(o.validation.valid());
    EXPECT_TRUE(o.signedVersion.empty());
    EXPECT_TRUE(host_->alerts().empty()) << alertTexts();
    EXPECT_TRUE(dialogsLibraryLoaded());
}

// The user chooses the certificate, then asks for the properties and views
// the signed version (validating again is a hidden button, which the unit
// tests answer instead).
TEST_P(UserRoadEndToEnd, TheUserSignsAndLooksAtTheSignature) {
    startHost();
    const fs::path file = blankDocument("doc.pdf");
    script(
        "certificates select certificates 0\n"
        "certificates check timestamp 0\n"
        "certificates shot road-certificates.png\n"
        "certificates click ok\n");
    const zv::host::FieldOutcome signedNow = signInteractively(file);
    ASSERT_TRUE(signedNow.signedOk) << Zarvena::text::utf16ToUtf8(signedNow.message) << alertTexts();
    expectQpdfCheck(file);
    expectOpensslAccepts(file);

    script(
        "validationStatus shot road-status.png\n"
        "validationStatus click properties\n"
        "signatureProperties shot road-properties.png\n"
        "signatureProperties click viewSigned\n");
    const zv::host::DisplayOutcome o = show(file);
    EXPECT_TRUE(o.problem.empty()) << o.problem;
    EXPECT_EQ(o.validations, 1);
    EXPECT_EQ(o.answers, (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(o.validation.valid());
    ASSERT_FALSE(o.signedVersion.empty());
    EXPECT_EQ(readFile(o.signedVersion), readFile(file));
}

INSTANTIATE_TEST_SUITE_P(Roads, UserRoadEndToEnd, ::testing::ValuesIn(kRoads),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
