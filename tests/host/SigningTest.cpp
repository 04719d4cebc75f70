// Signing documents of several producers through the host and the test
// plug-in, checked with tools that are not ours.

#include <qpdf/QPDF.hh>

#include "SigningFixture.h"
#include "host/document/FieldSigner.h"
#include "host/validation/SignatureValidator.h"

using namespace hosttest;

namespace {

class SigningPerProducer : public SigningFixture, public ::testing::WithParamInterface<Producer> {};

TEST_P(SigningPerProducer, SignsIncrementallyAndASecondSignatureKeepsTheFirst) {
    const fs::path file = scratch_ / "doc.pdf";
    // The file is made by the producer under test, so every producer's structure gets signed.
    produce(GetParam(), scratch_.path(), file);
    const std::string original = readFile(file);

    const auto result = sign(file);
    ASSERT_EQ(result.kind, zv::host::ScriptValue::Kind::Boolean) << Zarvena::text::utf16ToUtf8(result.text);
    ASSERT_TRUE(result.boolean);
    const std::string once = readFile(file);
    ASSERT_GT(once.size(), original.size());
    EXPECT_EQ(once.compare(0, original.size(), original), 0) << "an earlier byte was changed";
    // The handler was given the bytes in pieces of at most 8192.
    EXPECT_LE(state_->largestSignChunk, 8192u);
    expectQpdfCheck(file);

    auto sigs = signatures(file);
    ASSERT_EQ(sigs.size(), 1u);
    EXPECT_EQ(sigs[0].range[0], 0u);
    // The second piece of the range must end exactly at the end of the file.
    EXPECT_EQ(sigs[0].range[2] + sigs[0].range[3], once.size()) << "the range must reach the end of the file";
    // The plug-in counted as many bytes as the range covers: [0, 1000, 9000, 500] means 1000 + 500
    // = 1500.
    EXPECT_EQ(state_->signedBytes, sigs[0].range[1] + sigs[0].range[3]);
    EXPECT_TRUE(cmsVerifies(file, sigs[0]));
    const Command pdfsig = run("pdfsig " + sh(file));
    EXPECT_NE(pdfsig.output.find("Signature #1"), std::string::npos) << pdfsig.output;
    EXPECT_NE(pdfsig.output.find("Total document signed"), std::string::npos) << pdfsig.output;
    // Verification requiring this certificate succeeds because it is the one that signed.
    EXPECT_EQ(verify(file, false, false, certificateHex("ee-2012-256.cer"), false).boolean, true);

    // A second, invisible signature with another certificate.
    SignArgs invisible;
    invisible.appearance.reset();
    invisible.certificate = certificateHex("ee-2012-512.cer");
    ASSERT_TRUE(sign(file, invisible).boolean);
    const std::string twice = readFile(file);
    // The second signature leaves every byte of the first save in place.
    EXPECT_EQ(twice.compare(0, once.size(), once), 0);
    expectQpdfCheck(file);
    sigs = signatures(file);
    ASSERT_EQ(sigs.size(), 2u);
    EXPECT_TRUE(cmsVerifies(file, sigs[0]));
    EXPECT_TRUE(cmsVerifies(file, sigs[1]));
    const Command both = run("pdfsig " + sh(file));
    EXPECT_NE(both.output.find("Signature #2"), std::string::npos) << both.output;

    zv::host::AutomationDocument doc(*host_);
    ASSERT_EQ(doc.Open(file), -1);
    const auto outcomes = zv::host::SignatureValidator(*host_).validateAll(*doc.document());
    ASSERT_EQ(outcomes.size(), 2u);
    // The first signature is followed by the save of the second, so it is valid but modified; the
    // last one is not.
    EXPECT_EQ(outcomes[0].sigIconState, zv::host::IconValidModified);
    EXPECT_TRUE(outcomes[0].modified);
    EXPECT_EQ(outcomes[1].sigIconState, zv::host::IconValid);
    EXPECT_FALSE(outcomes[1].modified);
    for (const auto& o : outcomes) {
        const ZvDict_* adbe = o.result->getDict("ADBE");
        ASSERT_NE(adbe, nullptr);
        EXPECT_FALSE(adbe->getText("signerName").value_or(u"").empty());
        // The mod key of the result mirrors the outcome's modified flag.
        EXPECT_EQ(o.result->getBool("mod"), o.modified);
    }
    EXPECT_LE(state_->largestVerifyChunk, 8192u);
    // The script value reported after validation matches cadesType 1 from SignArgs.
    EXPECT_EQ(host_->scripts().value("VerifiedCadesType"), u"1");
}

// The batch's host: signatures appended in place and flushed together, not
// one by one; one document object signs, signs again and verifies, each
// call seeing the file as the previous one saved it.
TEST_F(SigningFixture, OneDocumentObjectAcrossSavesWithOneFlushAtTheEnd) {
    // The batch's options: saves wait for flushSaves and signing writes into the opened file.
    restartHost([](zv::host::HostOptions& options) {
        options.flushEachSave = false;
        options.signInPlace = true;
    });

    const fs::path folder = scratch_ / "out";
    fs::create_directories(folder);
    const fs::path file = folder / "doc.pdf";
    produce(kProducers[0], scratch_.path(), file);
    {
        zv::host::AutomationDocument doc(*host_);
        ASSERT_EQ(doc.Open(file), -1) << doc.lastError();
        SignArgs second;
        second.appearance.reset();
        // Each call on the same object must see the file as the previous call saved it.
        ASSERT_TRUE(doc.GetJSObject()->call("ZVSign", SignArgs().list()).boolean);
        ASSERT_TRUE(doc.GetJSObject()->call("ZVSign", second.list()).boolean);
        EXPECT_TRUE(doc.GetJSObject()
                        ->call("ZVVerify", {false, false, text(certificateHex("ee-2012-256.cer")), false, false})
                        .boolean);
    }
    // One flush writes the pending saves; zero means none failed.
    EXPECT_EQ(host_->flushSaves(), 0u);
    const auto sigs = signatures(file);
    ASSERT_EQ(sigs.size(), 2u);
    EXPECT_TRUE(cmsVerifies(file, sigs[1]));
    expectQpdfCheck(file);

    // A folder gone before the flush is a failure, not a silent success.
    {
        zv::host::AutomationDocument doc(*host_);
        ASSERT_EQ(doc.Open(file), -1);
        // An invisible signature whose save is still pending.
        ASSERT_TRUE(doc.GetJSObject()->call("ZVSign", SignArgs{.appearance = std::nullopt}.list()).boolean);
    }
    // The folder goes before the flush, so the pending save has nowhere to go.
    fs::remove_all(folder);
    // The lost save is counted once and then forgotten, so the next flush reports zero.
    EXPECT_NE(host_->flushSaves(), 0u);
    EXPECT_EQ(host_->flushSaves(), 0u) << "reported once";
}

INSTANTIATE_TEST_SUITE_P(Producers, SigningPerProducer, ::testing::ValuesIn(kProducers),
                         [](const auto& p) { return std::string(p.param.name); });

// Checks what the signature dictionary, its widget and the AcroForm carry after one visible
// signing of a handmade document.
TEST_F(SigningFixture, SignatureDictionaryCarriesTheHandlerAndTheTexts) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    ASSERT_TRUE(sign(file).boolean);
    auto doc = zv::host::PdfDocument::open(file);
    auto fields = doc->signatureFields();
    ASSERT_EQ(fields.size(), 1u);
    QPDFObjectHandle v = fields[0].value;
    EXPECT_EQ(v.getKey("/Filter").getName(), "/Zarvena PDF");
    EXPECT_EQ(v.getKey("/SubFilter").getName(), "/adbe.pkcs7.detached");
    EXPECT_EQ(v.getKey("/Reason").getUTF8Value(), "Approved");
    EXPECT_EQ(v.getKey("/Location").getUTF8Value(), "Moscow");
    EXPECT_EQ(v.getKey("/ContactInfo").getUTF8Value(), "signer@example.org");
    // /M must be a PDF date string.
    EXPECT_EQ(v.getKey("/M").getUTF8Value().rfind("D:20", 0), 0u);
    // The handler drew the statutory stamp through the host's layout service.
    QPDFObjectHandle ap = fields[0].widget.getKey("/AP").getKey("/N");
    ASSERT_TRUE(ap.isStream());
    EXPECT_TRUE(ap.getDict().getKey("/Resources").getKey("/XObject").hasKey("/FRM"));
    // The appearance's coords [100,300,300,200] come out as a rectangle with its lower-left corner
    // first: [ 100 200 300 300 ].
    EXPECT_EQ(fields[0].widget.getKey("/Rect").unparse(), "[ 100 200 300 300 ]");
    EXPECT_EQ(doc->qpdf().getRoot().getKey("/AcroForm").getKey("/SigFlags").getIntValue(), 3);
    // The first call the plug-in recorded must be this one.
    EXPECT_EQ(state_->calls.front(), "Begin13");
    // Rendering only has to succeed; the images are not compared.
    const Command render = run("pdftoppm -r 20 -png " + sh(file) + " " + sh(scratch_ / "page"));
    EXPECT_EQ(render.exitCode, 0) << render.output;
}

TEST_F(SigningFixture, CertifyingAndLockingSignatures) {
    const fs::path certified = scratch_ / "certified.pdf";
    writeFile(certified, handmadePdf());
    SignArgs args;
    args.mode = std::int32_t{3};  // form filling allowed
    ASSERT_TRUE(sign(certified, args).boolean);
    {
        auto doc = zv::host::PdfDocument::open(certified);
        QPDFObjectHandle v = doc->signatureFields()[0].value;
        QPDFObjectHandle docMdp = doc->qpdf().getRoot().getKey("/Perms").getKey("/DocMDP");
        // /Perms /DocMDP must be the very object that is the signature's value.
        EXPECT_EQ(docMdp.getObjGen(), v.getObjGen());
        QPDFObjectHandle params = v.getKey("/Reference").getArrayItem(0).getKey("/TransformParams");
        // Mode 3 is recorded as permission level 2.
        EXPECT_EQ(params.getKey("/P").getIntValue(), 2);
        EXPECT_EQ(v.getKey("/Reference").getArrayItem(0).getKey("/TransformMethod").getName(), "/DocMDP");
    }
    EXPECT_TRUE(verify(certified, false, true, "", false).boolean);
    // A certifying signature must come first.
    const fs::path approved = scratch_ / "approved.pdf";
    writeFile(approved, handmadePdf());
    ASSERT_TRUE(sign(approved).boolean);
    // Certifying a document that is already signed is refused with text.
    const auto notFirst = sign(approved, args);
    EXPECT_EQ(notFirst.kind, zv::host::ScriptValue::Kind::Text);
    EXPECT_NE(Zarvena::text::utf16ToUtf8(notFirst.text).find("first signature"), std::string::npos);
    // And a document has one certification.
    const auto again = sign(certified, args);
    EXPECT_EQ(again.kind, zv::host::ScriptValue::Kind::Text);
    EXPECT_NE(Zarvena::text::utf16ToUtf8(again.text).find("certified already"), std::string::npos);

    const fs::path locked = scratch_ / "locked.pdf";
    writeFile(locked, handmadePdf());
    // Mode 1 sets bit 1 of the field's /Ff.
    args.mode = std::int32_t{1};
    ASSERT_TRUE(sign(locked, args).boolean);
    auto doc = zv::host::PdfDocument::open(locked);
    EXPECT_EQ(doc->signatureFields()[0].field.getKey("/Ff").getIntValue(), 1);
    // A locked document has no certifying signature, so requiring one answers with text.
    const auto notCertified = verify(locked, false, true, "", false);
    EXPECT_EQ(notCertified.kind, zv::host::ScriptValue::Kind::Text);
}

TEST_F(SigningFixture, VerifyAnswersWhyRequirementsAreNotMet) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    // An unsigned document answers with text saying there is no signature.
    const auto none = verify(file, false, false, "", false);
    ASSERT_EQ(none.kind, zv::host::ScriptValue::Kind::Text);
    EXPECT_NE(Zarvena::text::utf16ToUtf8(none.text).find("no signature"), std::string::npos);
    ASSERT_TRUE(sign(file).boolean);
    // Each requirement the single signature does not meet, and a word its text must contain.
    struct Case {
        bool xlong, certified, t;
        std::string certificate;
        const char* says;
    } cases[] = {
        {true, false, false, "", "CAdES-X Long Type 1"},
        {false, false, true, "", "time stamp"},
        {false, true, false, "", "certifying"},
        {false, false, false, certificateHex("ee-2001.cer"), "required signer"},
    };
    for (const Case& c : cases) {
        const auto r = verify(file, c.xlong, c.certified, c.certificate, c.t);
        ASSERT_EQ(r.kind, zv::host::ScriptValue::Kind::Text) << c.says;
        EXPECT_NE(Zarvena::text::utf16ToUtf8(r.text).find(c.says), std::string::npos)
            << Zarvena::text::utf16ToUtf8(r.text);
    }
    // With no requirement, the same signature verifies.
    EXPECT_TRUE(verify(file, false, false, "", false).boolean);
}

}  // namespace
