// Signing into a separate file (AutomationDocument::signInto), as the batch
// tools sign their copies of large documents: the document is only read,
// the file receives the document and its signature, and a failure leaves
// the file empty. Small documents and ones whose copy is written on the
// writer's second thread, with the batch's host options.

#include "SigningFixture.h"
#include "support/PdfBuilder.h"

using namespace hosttest;

namespace {

// One page and an unused stream of `streamBytes`.
std::string pdfWithStream(std::size_t streamBytes) {
    // The catalog refers to the pages as object 2 and the pages to the page as object 3, so the
    // order of the add calls matters.
    testsupport::PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> >>");
    // The stream is referred to by nothing; its length only sets how large the file is.
    pdf.add("<< /Length " + std::to_string(streamBytes) + " >>\nstream\n" + std::string(streamBytes, 'x') +
            "\nendstream");
    return pdf.finish();
}

// One size of the source document, with the name the test instance gets.
struct Size {
    const char* name;
    std::size_t streamBytes;
};

// 3u << 20 is 3 × 1,048,576 = 3,145,728 bytes of stream, the size whose copy is written on the
// writer's second thread; 100 bytes keeps the other case small.
const Size kSizes[] = {
    {"small", 100},
    {"copied_on_a_second_thread", 3u << 20},
};

class SignedCopy : public SigningFixture, public ::testing::WithParamInterface<Size> {
protected:
    // The host is restarted with the batch's options before any file exists; the copy is created
    // empty here because signing is expected to write into a file that already exists.
    void SetUp() override {
        SigningFixture::SetUp();
        // The batch's host.
        restartHost([](zv::host::HostOptions& options) {
            options.flushEachSave = false;
            options.signInPlace = true;
        });
        fs::create_directories(in_);
        fs::create_directories(out_);
        original_ = pdfWithStream(GetParam().streamBytes);
        writeFile(source_, original_);
        writeFile(copy_, "");
    }
    void TearDown() override {
        // The plug-in's knobs are cleared so that a failure case cannot carry into the next test.
        if (state_ != nullptr) state_->failSigning = state_->oversize = false;
        SigningFixture::TearDown();
    }
    // Sorted, so the comparisons with an expected list do not depend on the order the directory is
    // read in.
    std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path in_ = scratch_ / "in", out_ = scratch_ / "out";
    // The copy lives in its own folder, so listing either folder shows whether anything beyond the
    // two expected files was left behind.
    fs::path source_ = in_ / "doc.pdf", copy_ = out_ / ".copy.partial";
    std::string original_;
};

// Signs twice through one document object pointed at the copy, then checks that the source is
// unchanged and that the copy holds it with both signatures appended.
TEST_P(SignedCopy, TheFileGetsTheSignedDocumentAndTheDocumentStays) {
    {
        zv::host::AutomationDocument doc(*host_);
        ASSERT_EQ(doc.Open(source_), -1) << doc.lastError();
        // Called before ZVSign, so the signature goes into the copy rather than the opened file.
        doc.signInto(copy_);
        const auto result = doc.GetJSObject()->call("ZVSign", SignArgs().list());
        ASSERT_TRUE(result.boolean) << Zarvena::text::utf16ToUtf8(result.text);
        EXPECT_TRUE(doc.signedCopy().empty());
        // The document object now stands for the signed file: a second
        // signature goes there as well.
        SignArgs second;
        second.appearance.reset();
        ASSERT_TRUE(doc.GetJSObject()->call("ZVSign", second.list()).boolean);
    }
    // Checked after the scope has destroyed the document object.
    EXPECT_EQ(readFile(source_), original_);
    const std::string signedBytes = readFile(copy_);
    ASSERT_GT(signedBytes.size(), original_.size());
    // The copy starts with every byte of the source, so the signatures are appended incrementally.
    EXPECT_EQ(signedBytes.compare(0, original_.size(), original_), 0) << "an original byte differs in the copy";
    const auto sigs = signatures(copy_);
    ASSERT_EQ(sigs.size(), 2u);
    for (const auto& s : sigs) EXPECT_TRUE(cmsVerifies(copy_, s));
    EXPECT_EQ(sigs[0].range[0], 0u);
    expectQpdfCheck(copy_);
    // With flushEachSave off, saves wait for flushSaves; a nonzero count would mean a pending save
    // failed.
    EXPECT_EQ(host_->flushSaves(), 0u);
    EXPECT_EQ(namesIn(in_), std::vector<std::string>{"doc.pdf"});
    // No temporary file may remain beside the copy or the source.
    EXPECT_EQ(namesIn(out_), std::vector<std::string>{".copy.partial"});
}

TEST_P(SignedCopy, AFailedSignatureLeavesTheFileEmptyAndTheDocumentUntouched) {
    struct Case {
        const char* name;
        // A pointer to the TestPluginState flag that makes signing fail, so one loop covers both
        // ways of failing.
        bool TestPluginState::*knob;
        const char* says;
    };
    // Each failure must be reported as text containing the given word: a refusal by the handler,
    // and a signature value longer than the room kept for it.
    const Case cases[] = {
        {"handler refuses", &TestPluginState::failSigning, "контейнеру"},
        {"value longer than its placeholder", &TestPluginState::oversize, "placeholder"},
    };
    for (const Case& c : cases) {
        // What an earlier try left must not survive either.
        writeFile(copy_, "left by an earlier try");
        // Both knobs are cleared first, so each case fails for its own reason only.
        state_->failSigning = state_->oversize = false;
        state_->*c.knob = true;
        zv::host::AutomationDocument doc(*host_);
        ASSERT_EQ(doc.Open(source_), -1) << doc.lastError();
        doc.signInto(copy_);
        const auto result = doc.GetJSObject()->call("ZVSign", SignArgs().list());
        // A failed ZVSign answers with text, not a boolean.
        ASSERT_EQ(result.kind, zv::host::ScriptValue::Kind::Text) << c.name;
        EXPECT_NE(Zarvena::text::utf16ToUtf8(result.text).find(c.says), std::string::npos)
            << c.name << ": " << Zarvena::text::utf16ToUtf8(result.text);
        EXPECT_EQ(readFile(source_), original_) << c.name;
        EXPECT_EQ(readFile(copy_), "") << c.name;
        EXPECT_EQ(namesIn(in_), std::vector<std::string>{"doc.pdf"}) << c.name;
        EXPECT_EQ(namesIn(out_), std::vector<std::string>{".copy.partial"}) << c.name;
    }
}

TEST_P(SignedCopy, AFileThatIsMissingFailsTheSaveAndTheDocumentStays) {
    // With the copy gone, signing must fail and must not create the file itself.
    fs::remove(copy_);
    zv::host::AutomationDocument doc(*host_);
    ASSERT_EQ(doc.Open(source_), -1) << doc.lastError();
    doc.signInto(copy_);
    const auto result = doc.GetJSObject()->call("ZVSign", SignArgs().list());
    ASSERT_EQ(result.kind, zv::host::ScriptValue::Kind::Text);
    EXPECT_EQ(readFile(source_), original_);
    // Nothing at all may appear in the output folder.
    EXPECT_TRUE(namesIn(out_).empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SignedCopy, ::testing::ValuesIn(kSizes),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
