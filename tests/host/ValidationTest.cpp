// Validation verdicts through the test plug-in: the per-signature report,
// /Contents padding, one validation per distinct signature, and changes
// appended after a signature, in both of the host's languages.

#include <nlohmann/json.hpp>

#include <algorithm>

#include "SigningFixture.h"
#include "host/document/ByteRange.h"
#include "host/validation/SignatureValidator.h"
#include "support/PdfRevisions.h"

using namespace hosttest;

namespace {

// Host texts are UTF-16; converting them to UTF-8 lets the checks below search them with
// std::string::find.
std::string utf8(const std::u16string& s) { return Zarvena::text::utf16ToUtf8(s); }

// Appends an incremental update that gives each listed object number its new body, so the bytes a
// signature already covers stay in place in front of it.
std::string withObjects(const std::string& pdf, std::map<int, std::string> objects) {
    testsupport::PdfUpdate update;
    update.objects = std::move(objects);
    return testsupport::appendUpdate(pdf, update);
}

class Validation : public SigningFixture {
protected:
    // Writes the handmade PDF into the scratch directory and signs it once. EXPECT is used rather
    // than ASSERT because gtest's ASSERT macros only work in functions returning void.
    fs::path signedDocument() {
        const fs::path file = scratch_ / "doc.pdf";
        writeFile(file, handmadePdf());
        EXPECT_TRUE(sign(file).boolean);
        return file;
    }
    // Opens the file through the automation document, where Open answers -1 on success. It then
    // runs the host validator over the document, giving one outcome per signature field.
    std::vector<zv::host::ValidationOutcome> validateAll(const fs::path& file) {
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), -1) << doc.lastError();
        return zv::host::SignatureValidator(*host_).validateAll(*doc.document());
    }
    // The script's answer to ZVVerify, paired with the JSON report the document kept from that
    // same call.
    struct Verified {
        zv::host::ScriptValue answer;
        nlohmann::json report;
        std::string text() const { return utf8(answer.text); }
        // Only a Boolean true counts as passing. A failed verification answers with text instead,
        // which text() exposes for messages and phrase checks.
        bool passed() const { return answer.kind == zv::host::ScriptValue::Kind::Boolean && answer.boolean; }
    };
    // An empty certificate asks for no required signer; otherwise it is the hex of the certificate
    // whose signature must decide. The report is read after the call, so it describes this
    // verification.
    Verified verifyWithReport(const fs::path& file, const std::string& certificate = "") {
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), -1) << doc.lastError();
        Verified v;
        v.answer = doc.GetJSObject()->call("ZVVerify", {false, false, text(certificate), false, false});
        v.report = nlohmann::json::parse(doc.lastVerificationReport());
        return v;
    }
    // Counts how often the plug-in's ValidateSignature entry logged itself. Callers clear the log
    // first, so the count covers a single validation run.
    std::size_t handlerValidations() const {
        return static_cast<std::size_t>(std::count(state_->calls.begin(), state_->calls.end(), "ValidateSignature"));
    }
};

TEST_F(Validation, ReportDescribesEachSignature) {
    const fs::path file = signedDocument();
    // The signature's /ByteRange and DER bytes, used to check the reported ranges.
    const auto sig = signatures(file)[0];
    const Verified good = verifyWithReport(file);
    ASSERT_TRUE(good.passed()) << good.text();
    ASSERT_EQ(good.report.size(), 1u) << good.report.dump();
    const nlohmann::json& r = good.report[0];
    // The report and the validator must agree on the field name.
    EXPECT_EQ(r["field"], validateAll(file)[0].fieldName);
    EXPECT_FALSE(r["signer"].get<std::string>().empty());
    // rfind from position 0 can only match at the start, so this checks for the PDF date prefix.
    EXPECT_EQ(r["signingTime"].get<std::string>().rfind("D:", 0), 0u) << r.dump();
    EXPECT_EQ(r["timeStampTime"], "");
    EXPECT_EQ(r["cadesForm"], 1);
    // Each pair is an offset and a length: the bytes before /Contents, then the bytes after it.
    EXPECT_EQ(r["ranges"], nlohmann::json::array({{sig.range[0], sig.range[1]}, {sig.range[2], sig.range[3]}}));
    EXPECT_EQ(r["coversWholeFile"], true);
    EXPECT_EQ(r["modification"], "none");
    EXPECT_EQ(r["modificationAllowed"], true);
    EXPECT_EQ(r["chainStatus"], "trusted");
    EXPECT_EQ(r["revocationStatus"], "good");
    EXPECT_EQ(r["verdict"], "valid");
    EXPECT_EQ(r["reason"], "");

    // One byte of the page text altered inside the signed range.
    std::string bytes = readFile(file);
    // In "(Page 1)", offset 6 is the digit 1, and it becomes 7. The file keeps its length, so the
    // /ByteRange offsets stay right while the signed content changes.
    bytes[bytes.find("(Page 1)") + 6] = '7';
    writeFile(file, bytes);
    const Verified altered = verifyWithReport(file);
    ASSERT_FALSE(altered.passed());
    EXPECT_NE(altered.text().find("altered"), std::string::npos) << altered.text();
    // The failure text names the field whose signature failed.
    EXPECT_NE(altered.text().find(altered.report[0]["field"].get<std::string>()), std::string::npos);
    EXPECT_EQ(altered.report[0]["verdict"], "invalid");
    // With a single signature, the reason in the report is the whole answer text.
    EXPECT_EQ(altered.report[0]["reason"], altered.text());
}

// /Contents is the DER message followed by zero padding; any other byte
// after the message is refused before the handler sees the signature.
TEST_F(Validation, ContentsPaddingMustBeZeros) {
    const fs::path file = signedDocument();
    const std::string good = readFile(file);
    const auto sig = signatures(file)[0];
    // derLength takes the length from the DER header, so every /Contents byte past it is padding.
    const std::size_t messageLength = zv::host::derLength(sig.der);
    // This requires at least three padding bytes, so the byte right after the message and the last
    // byte are different padding positions.
    ASSERT_LT(messageLength + 2, sig.der.size()) << "no padding to test";
    // The hex digits of byte i of /Contents.
    const auto hexAt = [&](std::size_t i) { return static_cast<std::size_t>(sig.range[1]) + 1 + 2 * i; };
    // Replaces exactly two hex digits, so the file length and the /ByteRange stay unchanged.
    const auto patched = [&](std::size_t i, const char* hex) {
        std::string bytes = good;
        bytes.replace(hexAt(i), 2, hex);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"zero padding", good, true},
        {"a byte right after the message", patched(messageLength, "FF"), false},
        {"the last padding byte", patched(sig.der.size() - 1, "01"), false},
    };
    for (const Case& c : cases) {
        writeFile(file, c.bytes);
        // Clears the call log so that handlerValidations counts this case only.
        state_->calls.clear();
        const auto outcomes = validateAll(file);
        ASSERT_EQ(outcomes.size(), 1u) << c.name;
        EXPECT_EQ(outcomes[0].valid(), c.valid) << c.name << ": " << outcomes[0].problem;
        EXPECT_EQ(outcomes[0].damaged, !c.valid) << c.name;
        // Bad padding is refused before the handler, so in that case the handler is not called at
        // all.
        EXPECT_EQ(handlerValidations(), c.valid ? 1u : 0u) << c.name;
        // Runs the same case through the script entry, whose verdict must agree with the
        // validator's.
        const Verified v = verifyWithReport(file);
        EXPECT_EQ(v.passed(), c.valid) << c.name << ": " << v.text();
        if (!c.valid) {
            EXPECT_NE(outcomes[0].problem.find("zero padding"), std::string::npos) << outcomes[0].problem;
            EXPECT_NE(v.text().find("damaged"), std::string::npos) << v.text();
            EXPECT_EQ(v.report[0]["verdict"], "invalid");
        }
    }
}

// Another field pointing at the signature: the same /V dictionary, or a copy
// of it with the same /ByteRange and /Contents. Each field is reported, the
// handler hashes the signed bytes once.
TEST_F(Validation, FieldsSharingASignatureAreValidatedOnce) {
    const fs::path file = signedDocument();
    const std::string signedBytes = readFile(file);
    // QPDF reads the signed file from memory to reach the catalogue, the first field and its /V.
    QPDF q;
    q.processMemoryFile("signed", signedBytes.data(), signedBytes.size());
    QPDFObjectHandle root = q.getRoot();
    QPDFObjectHandle field = root.getKey("/AcroForm").getKey("/Fields").getArrayItem(0);
    QPDFObjectHandle value = field.getKey("/V");
    // The shared case refers to /V by object reference, which requires an indirect object.
    ASSERT_TRUE(value.isIndirect());
    const int rootNumber = root.getObjGen().getObj();
    // The trailer's /Size is the first unused object number, which is free for the new field.
    const int next = static_cast<int>(q.getTrailer().getKey("/Size").getIntValue());
    // The catalogue again, with a form holding the original field and `extra`.
    const auto catalogueWith = [&](const std::string& extra) {
        std::string body = "<<";
        for (const std::string& key : root.getKeys())
            if (key != "/AcroForm") body += " " + key + " " + root.getKey(key).unparse();
        // The rebuilt /AcroForm lists the original field first, then the added one.
        return body + " /AcroForm << /SigFlags 3 /Fields [" + field.unparse() + " " + extra + "] >> >>";
    };
    // Uses the same object reference as the first field's /V.
    const std::string sameDictionary = "<< /FT /Sig /T (Shared) /V " + value.unparse() + " >>";
    // unparseResolved writes /V inline, giving a different object that holds the same /ByteRange
    // and /Contents.
    const std::string sameBytes = "<< /FT /Sig /T (Copied) /V " + value.unparseResolved() + " >>";
    for (const std::string& second : {sameDictionary, sameBytes}) {
        writeFile(file, withObjects(signedBytes,
                                    {{rootNumber, catalogueWith(std::to_string(next) + " 0 R")}, {next, second}}));
        state_->calls.clear();
        const auto outcomes = validateAll(file);
        ASSERT_EQ(outcomes.size(), 2u) << second;
        // Both fields are reported, but the signed bytes are hashed only once.
        EXPECT_EQ(handlerValidations(), 1u) << second;
        EXPECT_NE(outcomes[0].fieldName, outcomes[1].fieldName);
        EXPECT_EQ(outcomes[0].sigIconState, outcomes[1].sigIconState);
        EXPECT_EQ(outcomes[0].byteRange, outcomes[1].byteRange);
        EXPECT_EQ(outcomes[0].signerCertificate, outcomes[1].signerCertificate);
        // The second outcome carries the same handler digest as the first.
        EXPECT_EQ(outcomes[0].result->getInt("digest"), outcomes[1].result->getInt("digest"));
    }
}

// New page content appended after signing: the signature fails with the
// change named, in the host's language.
TEST_F(Validation, AChangeAfterSigningFailsTheSignatureInTheHostsLanguage) {
    const fs::path file = signedDocument();
    const std::string content = "BT /F1 24 Tf 72 720 Td (Pay 1000000) Tj ET";
    // Replaces object 5 in an appended revision, so the new drawing lies outside the signed
    // ranges.
    writeFile(file, withObjects(readFile(file), {{5, testsupport::streamBody(content)}}));
    struct Case {
        zv::host::HostLanguage language;
        const char* message;
        const char* statusLine;
    } cases[] = {
        {zv::host::HostLanguage::English, "changed after signing", "The document was changed after signing"},
        {zv::host::HostLanguage::Russian, "после подписания документ изменён", "После подписания документ изменён"},
    };
    for (const Case& c : cases) {
        // The host is restarted for each case because the language is a host option.
        restartHost([&](zv::host::HostOptions& o) { o.language = c.language; });
        const auto outcomes = validateAll(file);
        ASSERT_EQ(outcomes.size(), 1u);
        const zv::host::ValidationOutcome& o = outcomes[0];
        EXPECT_FALSE(o.valid());
        EXPECT_EQ(o.sigIconState, zv::host::IconInvalidModified);
        // The handler result carries the modification flag and the ADBE icon state set by the
        // host.
        EXPECT_EQ(o.result->getBool("mod"), true);
        EXPECT_EQ(o.result->getDict("ADBE")->getInt("sigIconState"), zv::host::IconInvalidModified);
        EXPECT_FALSE(o.modification.allowed);
        EXPECT_EQ(o.modification.kind, zv::host::ModificationClass::Other);
        EXPECT_NE(utf8(o.statusText).find(c.statusLine), std::string::npos) << utf8(o.statusText);

        const Verified v = verifyWithReport(file);
        ASSERT_FALSE(v.passed());
        EXPECT_NE(v.text().find(c.message), std::string::npos) << v.text();
        EXPECT_NE(v.text().find(o.fieldName), std::string::npos) << v.text();
        EXPECT_EQ(v.report[0]["modification"], "other");
        EXPECT_EQ(v.report[0]["modificationAllowed"], false);
        // The appended revision leaves bytes after the last signed range.
        EXPECT_EQ(v.report[0]["coversWholeFile"], false);
        EXPECT_EQ(v.report[0]["verdict"], "invalid");
        EXPECT_EQ(v.report[0]["reason"], v.text());
    }
}

// Two signers. With a required signer, that signer's valid signature decides,
// unless another signature is broken; without one, every signature counts.
TEST_F(Validation, RequiredSignerAndBrokenOtherSignatures) {
    const fs::path file = signedDocument();
    SignArgs second;
    // A second signature made with another certificate and without a visible appearance.
    second.certificate = certificateHex("ee-2001.cer");
    second.appearance.reset();
    ASSERT_TRUE(sign(file, second).boolean);
    const auto fields = validateAll(file);
    ASSERT_EQ(fields.size(), 2u);

    // ee-2012-512.cer made neither signature, so both fields are named as not made by the required
    // signer.
    struct Case {
        const char* required;  // certificate file, or empty
        bool passes;
        std::vector<std::string> says;
    } intact[] = {
        {"", true, {}},
        {"ee-2012-256.cer", true, {}},
        {"ee-2001.cer", true, {}},
        {"ee-2012-512.cer",
         false,
         {fields[0].fieldName + "\" is not made by the required signer",
          fields[1].fieldName + "\" is not made by the required signer"}},
    };
    for (const Case& c : intact) {
        // *c.required is false for the empty string, which asks for no required signer.
        const Verified v = verifyWithReport(file, *c.required ? certificateHex(c.required) : "");
        EXPECT_EQ(v.passed(), c.passes) << c.required << ": " << v.text();
        for (const std::string& phrase : c.says) EXPECT_NE(v.text().find(phrase), std::string::npos) << v.text();
        // Every signature is reported, whichever signer is required.
        EXPECT_EQ(v.report.size(), 2u);
    }

    // The second signature's padding overwritten: it is broken, and that
    // fails the document whoever is required; the first stays valid.
    const auto sig = signatures(file)[1];
    std::string bytes = readFile(file);
    // range[2] starts the second signed range right after the '>' that closes /Contents. The two
    // hex digits at range[2]-3 are therefore the last /Contents byte, a padding byte, which
    // becomes 7F.
    bytes.replace(sig.range[2] - 3, 2, "7F");
    writeFile(file, bytes);
    // The cases are no required signer, then the first signer required; the broken second
    // signature fails the document either way.
    for (const char* required : {"", "ee-2012-256.cer"}) {
        const Verified v = verifyWithReport(file, *required ? certificateHex(required) : "");
        EXPECT_FALSE(v.passed()) << required;
        EXPECT_NE(v.text().find(fields[1].fieldName + "\" is damaged"), std::string::npos) << v.text();
        // The valid first signature is not named in the failure text.
        EXPECT_EQ(v.text().find(fields[0].fieldName + "\""), std::string::npos) << v.text();
        EXPECT_EQ(v.report[0]["verdict"], "valid");
        EXPECT_EQ(v.report[1]["verdict"], "invalid");
    }
}

}  // namespace
