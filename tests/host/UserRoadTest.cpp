// The host's user road through the test plug-in: signing with the
// handler's certificate dialog (chosen, cancelled, refused without a
// window), and showing a signature's status and properties dialogs with
// their answers.

#include <algorithm>

#include "SigningFixture.h"
#include "host/document/FieldSigner.h"
#include "host/validation/SignatureDisplay.h"
#include "host/validation/SignatureValidator.h"

using namespace hosttest;

namespace {

// SetUp restarts the host with window 1 so the handler has a window for its dialogs. It then
// clears everything the test plug-in recorded or was told to answer.
class UserRoad : public SigningFixture {
protected:
    void SetUp() override {
        SigningFixture::SetUp();
        restartHost([](zv::host::HostOptions& o) { o.window = 1; });
        resetDialogs();
    }
    void TearDown() override {
        // The state is only reset when it exists, since a failed SetUp may leave it null.
        if (state_ != nullptr) resetDialogs();
        SigningFixture::TearDown();
    }
    void resetDialogs() {
        state_->dialogCertificate.clear();
        state_->showProperties = false;
        state_->propertiesAnswers.clear();
        state_->signatureInfo.clear();
        state_->calls.clear();
    }

    // The rect is left, top, right, bottom. The document is closed before the outcome is returned,
    // so the file can be read afterwards.
    zv::host::FieldOutcome signInteractively(const fs::path& file) {
        zv::host::PdfDocument* document = host_->openDocument(file);
        zv::host::FieldRequest request;
        request.interactive = true;
        request.rect = std::array<double, 4>{50, 150, 250, 50};
        zv::host::FieldOutcome outcome = zv::host::FieldSigner(*host_, host_->handler()).sign(*document, request);
        host_->closeDocument(document);
        return outcome;
    }
    // An empty field name leaves the choice to SignatureDisplay, which picks the signed field, as
    // the no-signature test shows.
    zv::host::DisplayOutcome show(const fs::path& file, const std::string& field = {}) {
        zv::host::PdfDocument* document = host_->openDocument(file);
        zv::host::DisplayOutcome outcome = zv::host::SignatureDisplay(*host_).show(*document, field);
        host_->closeDocument(document);
        return outcome;
    }
    // Counts how many times the plug-in recorded a call of this name, in any order.
    int calls(const std::string& name) const {
        return static_cast<int>(std::count(state_->calls.begin(), state_->calls.end(), name));
    }
    // Counts every entry in the folder, so a temporary copy left next to the document would show
    // up.
    static std::size_t filesIn(const fs::path& folder) {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

// With no dialog certificate set, the test handler's dialog cancels. The folder must then hold
// only the original, no alert may be added and no signature value may be asked for.
TEST_F(UserRoad, CancelledDialogLeavesTheFileAsItWas) {
    const fs::path folder = scratch_ / "docs";
    fs::create_directories(folder);
    const fs::path file = folder / "doc.pdf";
    writeFile(file, handmadePdf());
    const std::string before = readFile(file);
    const std::size_t alerts = host_->alerts().size();

    const zv::host::FieldOutcome outcome = signInteractively(file);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.signedOk);
    EXPECT_TRUE(outcome.message.empty()) << Zarvena::text::utf16ToUtf8(outcome.message);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(filesIn(folder), 1u) << "a copy was left behind";
    EXPECT_EQ(host_->alerts().size(), alerts);
    EXPECT_EQ(calls("CertificateDialog"), 1);
    EXPECT_EQ(calls("GetSigValue0"), 0);
    // Every operation begun was ended.
    EXPECT_EQ(calls("Begin1"), 1);
    EXPECT_EQ(calls("End1"), 1);
}

// The certificate chosen in the dialog must give a signature that qpdf accepts and whose CMS
// verifies, and the host's validator must call it valid.
TEST_F(UserRoad, ChosenCertificateSignsLikeTheScriptRoad) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    state_->dialogCertificate = "ee-2012-256.cer";

    const zv::host::FieldOutcome outcome = signInteractively(file);
    ASSERT_TRUE(outcome.signedOk) << Zarvena::text::utf16ToUtf8(outcome.message);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(calls("Begin13"), 0);  // the script bracket is the script road's
    EXPECT_EQ(calls("CertificateDialog"), 1);
    expectQpdfCheck(file);
    const auto s = signatures(file);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(cmsVerifies(file, s[0]));

    auto document = zv::host::PdfDocument::open(file);
    auto fields = document->signatureFields();
    ASSERT_EQ(fields.size(), 1u);
    // The handler gave no reason, place or contact: none is written.
    for (const char* key : {"/Reason", "/Location", "/ContactInfo"}) EXPECT_FALSE(fields[0].value.hasKey(key)) << key;
    const auto outcomes = zv::host::SignatureValidator(*host_).validateAll(*document);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].valid()) << outcomes[0].problem;
}

// The handler shows its dialog only over a document's window; without one
// its alert is the refusal, and the file stays as it was.
TEST_F(UserRoad, WithoutAWindowTheHandlersAlertIsTheRefusal) {
    // Restarting with default options leaves the host without a window.
    restartHost();
    resetDialogs();
    state_->dialogCertificate = "ee-2012-256.cer";
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    const std::string before = readFile(file);

    const zv::host::FieldOutcome outcome = signInteractively(file);
    EXPECT_FALSE(outcome.signedOk);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.message, u"No document window for the dialog.");
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(calls("CertificateDialog"), 0);
}

// answers is the sequence the properties dialog returns; validations is how many validations it
// should cause; signedVersion says whether a signed version is expected.
struct ShowCase {
    const char* name;
    bool showProperties;
    std::vector<std::int32_t> answers;
    int validations;
    bool signedVersion;
};

// Per the table, 0 closes the dialog and each 1 validates again, so {1, 1, 0} gives 1 + 2 = 3
// validations. 3 asks for the signed version to be extracted.
const ShowCase kShowCases[] = {
    {"status_only", false, {}, 1, false},
    {"properties_closed", true, {0}, 1, false},
    {"validated_again", true, {1, 1, 0}, 3, false},
    {"signed_version", true, {3}, 1, true},
};

class ShowingASignature : public UserRoad, public ::testing::WithParamInterface<ShowCase> {};

// Two signatures: the first one's signed version is a strict prefix of the file.
TEST_P(ShowingASignature, FollowsTheUsersAnswers) {
    const ShowCase& c = GetParam();
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    ASSERT_TRUE(sign(file).boolean);
    SignArgs second;
    // The second signature goes to other coordinates on the same page.
    second.appearance = R"({"pageNumber": "0","coords" : [300,150,500,50]})";
    ASSERT_TRUE(sign(file, second).boolean);
    const auto ranges = signatures(file);
    ASSERT_EQ(ranges.size(), 2u);
    resetDialogs();
    state_->showProperties = c.showProperties;
    state_->propertiesAnswers = c.answers;

    const zv::host::DisplayOutcome o = show(file, "Signature1");
    EXPECT_TRUE(o.problem.empty()) << o.problem;
    EXPECT_EQ(o.fieldName, "Signature1");
    EXPECT_TRUE(o.statusShown);
    EXPECT_EQ(o.validations, c.validations);
    EXPECT_EQ(calls("ValidateSignature"), c.validations);
    EXPECT_EQ(calls("ShowValidationDialog"), 1);
    EXPECT_EQ(o.answers, c.answers);
    EXPECT_EQ(calls("ShowPropertiesDialog"), static_cast<int>(c.answers.size()));
    EXPECT_TRUE(o.validation.handled);
    EXPECT_EQ(o.validation.fieldName, "Signature1");
    if (c.showProperties) {
        EXPECT_EQ(state_->signatureInfo["Reason"], "Approved");
        EXPECT_EQ(state_->signatureInfo["Location"], "Moscow");
        EXPECT_EQ(state_->signatureInfo["ContactInfo"], "signer@example.org");
        // M must be a PDF date string starting with "D:".
        EXPECT_EQ(state_->signatureInfo["M"].rfind("D:", 0), 0u) << state_->signatureInfo["M"];
        EXPECT_EQ(state_->propertiesCertificateLength, TestPki::read("ee-2012-256.cer").size());
        EXPECT_EQ(state_->propertiesIconState, o.validation.sigIconState);
    }
    if (!c.signedVersion) {
        EXPECT_TRUE(o.signedVersion.empty());
        return;
    }
    // The signed version ends where the first signature's byte range ends: the second range's
    // offset plus its length. It must lie before the end of the file.
    const std::uint64_t end = ranges[0].range[2] + ranges[0].range[3];
    const std::string whole = readFile(file);
    ASSERT_LT(end, whole.size());
    ASSERT_FALSE(o.signedVersion.empty());
    // The extracted version is written in the document's folder.
    EXPECT_EQ(o.signedVersion.parent_path(), file.parent_path());
    EXPECT_EQ(readFile(o.signedVersion), whole.substr(0, end));
    // Asked again: a new file, the first one kept.
    state_->propertiesAnswers = {3};
    const zv::host::DisplayOutcome again = show(file, "Signature1");
    ASSERT_FALSE(again.signedVersion.empty());
    EXPECT_NE(again.signedVersion, o.signedVersion);
    EXPECT_EQ(readFile(again.signedVersion), whole.substr(0, end));
    EXPECT_EQ(readFile(o.signedVersion), whole.substr(0, end));
}

// Each instance is named after its row.
INSTANTIATE_TEST_SUITE_P(Answers, ShowingASignature, ::testing::ValuesIn(kShowCases),
                         [](const auto& p) { return std::string(p.param.name); });

// With no signature there is no dialog and only a problem. An unknown field name is named in the
// problem. With no name given, the first signed field is shown.
TEST_F(UserRoad, ShowingWithoutASignatureShowsNoDialog) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    EXPECT_NE(show(file).problem.find("no signed field"), std::string::npos);
    ASSERT_TRUE(sign(file).boolean);
    resetDialogs();
    EXPECT_NE(show(file, "Nope").problem.find("no signature field Nope"), std::string::npos);
    const zv::host::DisplayOutcome first = show(file);
    EXPECT_TRUE(first.problem.empty()) << first.problem;
    EXPECT_EQ(first.fieldName, "Signature1");
    EXPECT_EQ(calls("ShowValidationDialog"), 1);
}

TEST_F(UserRoad, ToolSignsInteractivelyAndShows) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    const std::string before = readFile(file);
    // The tool runs as a separate process with its own user store and OpenSSL configuration, all
    // paths shell-quoted. Exit 1 means a refusal or a cancel, and 2 means malformed arguments,
    // such as a rect of three numbers or a window that is not a number.
    auto tool = [&](const std::string& args) {
        return run("ZVPDF_USER_HIVE=" + sh(scratch_ / "user.db") + " OPENSSL_CONF=" + sh(TestPki::opensslConf()) + " " +
                   sh(std::string(ZV_HOST_TOOL)) + " " + args + " --plugins " + sh(pluginFolder()));
    };
    // The test handler's dialog cancels in a fresh process.
    Command c = tool("sign-ui " + sh(file) + " --page 1 --rect 50,150,250,50 --window 1");
    EXPECT_EQ(c.exitCode, 1) << c.output;
    EXPECT_NE(c.output.find("cancelled"), std::string::npos) << c.output;
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(tool("sign-ui " + sh(file) + " --rect 1,2,3").exitCode, 2);
    c = tool("sign-ui " + sh(file) + " --page 3 --window 1");
    EXPECT_EQ(c.exitCode, 1) << c.output;
    EXPECT_NE(c.output.find("out of range"), std::string::npos) << c.output;
    EXPECT_EQ(tool("sign-ui " + sh(file) + " --window nowhere").exitCode, 2);

    // Before any signature, show has nothing to display and exits 1.
    c = tool("show " + sh(file));
    EXPECT_EQ(c.exitCode, 1) << c.output;
    ASSERT_TRUE(sign(file).boolean);
    c = tool("show " + sh(file) + " Signature1");
    EXPECT_EQ(c.exitCode, 0) << c.output;
    EXPECT_NE(c.output.find("Signature1 (Zarvena PDF): valid"), std::string::npos) << c.output;
    c = tool("show " + sh(file) + " Nope");
    EXPECT_EQ(c.exitCode, 1) << c.output;
}

}  // namespace
