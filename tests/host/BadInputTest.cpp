// Hostile and broken documents: clear errors, and the file untouched unless
// a signature was written completely.

#include "SigningFixture.h"
#include "host/HostError.h"
#include "host/document/FieldSigner.h"
#include "host/validation/SignatureValidator.h"
#include "support/PdfBuilder.h"
#include "support/PdfRevisions.h"
#include "zvlib/WinError.h"

using namespace hosttest;

namespace {

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "user.db") out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(SigningFixture, BrokenDocumentsDoNotOpen) {
    const std::string good = handmadePdf();
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"garbage", "this is not a PDF document at all", "startxref"},
        {"truncated", good.substr(0, good.size() / 2), "startxref"},
        {"no eof", good.substr(0, good.size() - 6), "%%EOF"},
        {"startxref past the end", good.substr(0, good.rfind("startxref")) + "startxref\n999999\n%%EOF\n", "outside"},
        {"broken xref",
         good.substr(0, good.rfind("xref\n0")) + "xref\n0 7\nbroken\ntrailer<<>>\nstartxref\n" +
             std::to_string(good.rfind("xref\n0")) + "\n%%EOF\n",
         "not a readable PDF"},
    };
    for (const Case& c : cases) {
        const fs::path file = scratch_ / "broken.pdf";
        writeFile(file, c.bytes);
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), 0) << c.name;
        EXPECT_NE(doc.lastError().find(c.says), std::string::npos) << c.name << ": " << doc.lastError();
        EXPECT_EQ(readFile(file), c.bytes) << c.name;
    }
    zv::host::AutomationDocument missing(*host_);
    EXPECT_EQ(missing.Open(scratch_ / "missing.pdf"), 0);

    const fs::path plain = scratch_ / "plain.pdf", encrypted = scratch_ / "encrypted.pdf";
    writeFile(plain, good);
    ASSERT_EQ(run("qpdf --encrypt '' owner 256 -- " + sh(plain) + " " + sh(encrypted)).exitCode, 0);
    zv::host::AutomationDocument doc(*host_);
    EXPECT_EQ(doc.Open(encrypted), 0);
    EXPECT_NE(doc.lastError().find("encrypted"), std::string::npos) << doc.lastError();
}

TEST_F(SigningFixture, RefusedSignaturesLeaveTheFileAsItWas) {
    const fs::path file = scratch_ / "doc.pdf";
    const std::string original = handmadePdf(2);
    struct Case {
        const char* name;
        std::function<void(SignArgs&)> change;
        std::function<void()> knob;
        const char* says;
    } cases[] = {
        {"page out of range", [](SignArgs& a) { a.appearance = R"({"pageNumber": "5","coords" : [1,2,3,0]})"; }, [] {},
         "out of range"},
        {"negative page", [](SignArgs& a) { a.appearance = R"({"pageNumber": "-2","coords" : [1,2,3,0]})"; }, [] {},
         "out of range"},
        {"malformed description", [](SignArgs& a) { a.appearance = R"({"pageNumber": "0","coords" : [1,2,3,0],})"; },
         [] {}, "appearance description"},
        {"unknown CAdES type", [](SignArgs& a) { a.cadesType = 2; }, [] {},
         "Указанный формат подписи не поддерживается."},
        {"no certificate in the store", [](SignArgs& a) { a.certificate = "3082"; }, [] {}, "incorrect value"},
        {"handler refuses", [](SignArgs&) {}, [this] { state_->failSigning = true; }, "контейнеру"},
        {"value longer than its placeholder", [](SignArgs&) {}, [this] { state_->oversize = true; }, "placeholder"},
        {"permission mode unset", [](SignArgs& a) { a.mode = std::monostate{}; }, [] {}, "permission mode"},
    };
    // Both ways of saving: a signed copy replacing the document, and the
    // signature appended in place (the batch tools').
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "appended in place" : "signed copy");
        restartHost([inPlace](zv::host::HostOptions& options) { options.signInPlace = inPlace; });
        for (const Case& c : cases) {
            writeFile(file, original);
            SignArgs args;
            c.change(args);
            state_->failSigning = state_->oversize = false;
            c.knob();
            const auto result = sign(file, args);
            ASSERT_EQ(result.kind, zv::host::ScriptValue::Kind::Text) << c.name;
            EXPECT_NE(Zarvena::text::utf16ToUtf8(result.text).find(c.says), std::string::npos)
                << c.name << ": " << Zarvena::text::utf16ToUtf8(result.text);
            EXPECT_EQ(readFile(file), original) << c.name;
            EXPECT_EQ(filesIn(scratch_.path()), std::vector<fs::path>{"doc.pdf"})
                << c.name << ": a temporary file was left";
        }
        state_->failSigning = state_->oversize = false;
    }
}

TEST_F(SigningFixture, AFieldNameInUseIsRefused) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    ASSERT_TRUE(sign(file).boolean);
    const std::string once = readFile(file);
    zv::host::AutomationDocument doc(*host_);
    ASSERT_EQ(doc.Open(file), -1);
    zv::host::FieldRequest request;
    request.fieldName = "Signature1";
    request.parameters->putDict("oEndUserSignCert")
        .putText("binary", Zarvena::text::utf8ToUtf16(certificateHex("ee-2012-256.cer")));
    try {
        zv::host::FieldSigner(*host_, host_->handler()).sign(*doc.document(), request);
        ADD_FAILURE() << "signed into an existing field";
    } catch (const zv::host::HostError& e) {
        EXPECT_EQ(e.code(), Zarvena::win::ERROR_ALREADY_EXISTS);
    }
    EXPECT_EQ(readFile(file), once);
}

// An empty signature field of the document is signed where its widget is:
// the field gets the value, its widget the appearance, and nothing is
// added to the page or the form.
TEST_F(SigningFixture, AnEmptyFieldIsSignedWhereItsWidgetIs) {
    testsupport::PdfBuilder pdf("%PDF-1.4\n");
    pdf.add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Annots [4 0 R] >>");
    pdf.add("<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /F 4 /Rect [300 500 520 580] /P 3 0 R >>");
    const fs::path file = scratch_ / "field.pdf";
    writeFile(file, pdf.finish());
    {
        zv::host::AutomationDocument doc(*host_);
        ASSERT_EQ(doc.Open(file), -1);
        zv::host::FieldRequest request;
        request.fieldName = "Approval";
        request.parameters->putDict("oEndUserSignCert")
            .putText("binary", Zarvena::text::utf8ToUtf16(certificateHex("ee-2012-256.cer")));
        const zv::host::FieldOutcome outcome =
            zv::host::FieldSigner(*host_, host_->handler()).sign(*doc.document(), request);
        ASSERT_TRUE(outcome.signedOk) << Zarvena::text::utf16ToUtf8(outcome.message);
    }
    expectQpdfCheck(file);
    const auto sigs = signatures(file);
    ASSERT_EQ(sigs.size(), 1u);
    EXPECT_TRUE(cmsVerifies(file, sigs[0]));
    auto signedDoc = zv::host::PdfDocument::open(file);
    auto fields = signedDoc->signatureFields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name, "Approval");
    EXPECT_TRUE(fields[0].widget.getKey("/AP").isDictionary());
    const QPDFObjectHandle::Rectangle r = fields[0].widget.getKey("/Rect").getArrayAsRectangle();
    EXPECT_EQ((std::array<double, 4>{r.llx, r.lly, r.urx, r.ury}), (std::array<double, 4>{300, 500, 520, 580}));
    EXPECT_EQ(signedDoc->page(0).getKey("/Annots").getArrayNItems(), 1);
    EXPECT_EQ(signedDoc->qpdf().getRoot().getKey("/AcroForm").getKey("/Fields").getArrayNItems(), 1);
}

// Patches the bytes of a signed file in place (same length), then checks
// what validation says.
TEST_F(SigningFixture, HostileByteRangesAndContentsAreReported) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    ASSERT_TRUE(sign(file).boolean);
    const std::string good = readFile(file);
    const auto sig = signatures(file)[0];
    const std::size_t at = good.find("/ByteRange [");
    ASSERT_NE(at, std::string::npos);
    // The byte range is padded up to /Contents: room for wider numbers.
    const std::size_t end = good.find("/Contents", at) - 1;
    auto withRange = [&](const std::string& range) {
        std::string bytes = good;
        std::string field = "/ByteRange " + range;
        field.resize(end - at, ' ');
        bytes.replace(at, field.size(), field);
        return bytes;
    };
    const auto n = [](std::uint64_t v) { return std::to_string(v); };
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"outside the file",
         withRange("[0 " + n(sig.range[1]) + " " + n(sig.range[2]) + " " + n(sig.range[3] + 100) + "]"), "outside"},
        {"overlapping", withRange("[0 " + n(sig.range[2] + 10) + " " + n(sig.range[2]) + " " + n(sig.range[3]) + "]"),
         "overlap"},
        {"not from the start",
         withRange("[5 " + n(sig.range[1] - 5) + " " + n(sig.range[2]) + " " + n(sig.range[3]) + "]"), "beginning"},
        {"negative", withRange("[0 -1 " + n(sig.range[2]) + " " + n(sig.range[3]) + "]"), "non-negative"},
        {"gap not the contents",
         withRange("[0 " + n(sig.range[1] - 1) + " " + n(sig.range[2]) + " " + n(sig.range[3]) + "]"), "gap"},
        {"non-zero bytes after the signature",
         [&] {
             // The last padding byte of /Contents, just before its '>'.
             std::string bytes = good;
             bytes.replace(sig.range[2] - 3, 2, "7F");
             return bytes;
         }(),
         "zero padding"},
        {"contents not hex",
         [&] {
             std::string bytes = good;
             bytes[sig.range[1] + 3] = 'Z';
             return bytes;
         }(),
         ""},
    };
    for (const Case& c : cases) {
        writeFile(file, c.bytes);
        zv::host::AutomationDocument doc(*host_);
        ASSERT_EQ(doc.Open(file), -1) << c.name << ": " << doc.lastError();
        const auto outcomes = zv::host::SignatureValidator(*host_).validateAll(*doc.document());
        ASSERT_EQ(outcomes.size(), 1u) << c.name;
        EXPECT_FALSE(outcomes[0].handled) << c.name;
        EXPECT_FALSE(outcomes[0].valid()) << c.name;
        EXPECT_NE(outcomes[0].problem.find(c.says), std::string::npos) << c.name << ": " << outcomes[0].problem;
        EXPECT_EQ(doc.GetJSObject()->call("ZVVerify", {false, false, text(""), false, false}).kind,
                  zv::host::ScriptValue::Kind::Text)
            << c.name;
    }
}

// Updates appended to a signed file to disguise a change: each must end in
// a clear failure, never "valid", never a crash or a hang.
TEST_F(SigningFixture, HostileRevisionsNeverValidate) {
    const std::string original = handmadePdf();
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, original);
    ASSERT_TRUE(sign(file).boolean);
    const std::string good = readFile(file);
    // The page again, with a larger media box.
    const std::map<int, std::string> pageChanged{
        {4,
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1000 1000] /Contents 5 0 R "
         "/Resources << /Font << /F1 3 0 R >> >> >>"}};
    const auto appended = [&](std::optional<std::string> prev, std::string prefix = {}) {
        testsupport::PdfUpdate update;
        update.objects = pageChanged;
        update.prev = std::move(prev);
        update.prefix = std::move(prefix);
        return testsupport::appendUpdate(good, update);
    };
    // The update's own cross-reference section does not depend on /Prev's
    // digits: write it once to learn where it starts, then point at it.
    const std::string loop = appended(std::to_string(testsupport::lastRevision(appended("0")).xref));
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"an update redefines an object of the signed revision", appended(std::nullopt)},
        {"/Prev points at its own section", loop},
        {"/Prev outside the file", appended("999999999")},
        {"an update hidden after garbage past %%EOF",
         appended(std::nullopt, "%%EOF\nnot a PDF at all \x01\x02 trailer << >>\n")},
        {"a second section shadows the signed revision",
         appended(std::to_string(testsupport::lastRevision(original).xref))},
    };
    for (const Case& c : cases) {
        writeFile(file, c.bytes);
        zv::host::AutomationDocument doc(*host_);
        if (doc.Open(file) != -1) {
            EXPECT_FALSE(doc.lastError().empty()) << c.name;
            continue;
        }
        for (const auto& o : zv::host::SignatureValidator(*host_).validateAll(*doc.document()))
            EXPECT_FALSE(o.valid()) << c.name << ": " << o.fieldName;
        const zv::host::ScriptValue answer =
            doc.GetJSObject()->call("ZVVerify", {false, false, text(""), false, false});
        EXPECT_EQ(answer.kind, zv::host::ScriptValue::Kind::Text) << c.name;
        EXPECT_FALSE(answer.text.empty()) << c.name;
    }
}

}  // namespace
