// Acceptance of the host's verdicts: real plug-in, real core, real GOST keys
// and the local time-stamp, OCSP and CRL services. Each case signs a document
// with a form field, changes it the way the case says, and verifies it twice:
// through the host's ZVVerify in this process, and with `zvpdfutil verify`,
// whose log line must say the same.

#include <nlohmann/json.hpp>

#include <functional>

#include "EndToEndSupport.h"
#include "batch/BatchTestSupport.h"
#include "support/PdfRevisionEdits.h"

namespace e2e {
namespace {

// signWith passes this only for a visible signature, so in every case only the first signature
// carries a stamp. Its coords [100,300,300,200] name the same area that annotateOverStamp later
// covers with [100 200 300 300].
constexpr char kStamp[] =
    R"({"pageNumber": "0","coords" : [100,300,300,200],"customAppearance": { "appearanceType" : 4,"logoFile" : "" }})";

// One page with a text field "Name" (value "Ivanov") and some content.
std::string formPdf() {
    // The references below (2 0 R to 5 0 R) assume that each add takes the next object number,
    // starting at 1 for the catalogue. Adding the objects in another order would break the page
    // tree and the form.
    testsupport::PdfBuilder pdf("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    // A filled blue rectangle. replaceContent keeps its geometry but turns it red, and
    // alterOneByte searches for "50 700 300 40 re" in it.
    const std::string content = "0 0 1 rg 50 700 300 40 re f";
    pdf.add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> /Contents 4 0 R /Annots [5 0 R] >>");
    // The Length is taken from the content string itself, so the stream stays well-formed when the
    // content changes.
    pdf.add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    // The field named "Name" is the one that changeFormValue looks up later. The widget is listed
    // both in AcroForm's Fields and in the page's Annots.
    pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Ivanov) /Rect [50 600 250 620] /P 3 0 R /F 4 >>");
    return pdf.finish();
}

// The changes a case appends after signing, as incremental updates.
using Change = std::function<std::string(const std::string& signedBytes)>;

// Appends an incremental update that gives page 0 new content, so the signed revision stays
// intact. The case expects "changed after signing".
std::string replaceContent(const std::string& bytes) {
    testsupport::RevisionEditor edit(bytes);
    edit.replacePageContent(0, "1 0 0 rg 50 700 300 40 re f");
    return edit.finish();
}

// Appends an incremental update with a new page. For an ordinary signature this counts as a change
// after signing.
std::string addPage(const std::string& bytes) {
    testsupport::RevisionEditor edit(bytes);
    edit.addPage();
    return edit.finish();
}

// A square annotation exactly over the signature's stamp.
std::string annotateOverStamp(const std::string& bytes) {
    testsupport::RevisionEditor edit(bytes);
    edit.addAnnotation(0, "[100 200 300 300]");
    return edit.finish();
}

// Under DocMDP, P1 allows no changes and P2 allows form filling. The same edit is therefore
// expected to be invalid with P1 and valid with P2.
std::string changeFormValue(const std::string& bytes) {
    testsupport::RevisionEditor edit(bytes);
    edit.setFieldValue("Name", "Petrov");
    return edit.finish();
}

// One byte of the page content, inside the signed range.
std::string alterOneByte(const std::string& bytes) {
    // Unlike the other changes, this one edits the signed bytes in place. The file length and
    // every offset stay the same, so the signed ranges still line up but the digest no longer
    // matches.
    std::string altered = bytes;
    const std::size_t at = altered.find("50 700 300 40 re");
    // With no match, the bytes go back unchanged and the case fails here instead of reporting a
    // misleading verdict.
    if (at == std::string::npos) {
        ADD_FAILURE() << "no page content";
        return bytes;
    }
    // The first match is changed, so the '5' of "50" becomes '6' and the string reads "60 700 300
    // 40 re".
    altered[at] = '6';
    return altered;
}

// None leaves one signature. Good adds an invisible form-1 signature by ee-2012-512. Revoked adds
// one by ee-revoked, made while its revocation services were unreachable.
enum class Second { None, Good, Revoked };

// Each case describes one document history and the verdict expected from both the host and
// zvpdfutil.
struct AcceptanceCase {
    const char* name;
    std::int32_t certifyLevel = 0;  // DocMDP P of the first signature; 0: an ordinary signature
    // The CAdES form of the first signature. Form 1 signs without a time-stamp server; any other
    // form gets the local TSA URL.
    std::int32_t cadesType = 1;
    Second second = Second::None;
    // Applied to the file's bytes after every signature; nullptr leaves the file as signed.
    Change change;
    bool revocationDown = false;  // OCSP and CRL unreachable while verifying
    // The expected value of Verdict::passed() and the kind of log line zvpdfutil writes ("[+]" or
    // "[-]").
    bool valid = true;
    // What the message says, in English and in Russian; what it must not say.
    std::vector<std::pair<const char*, const char*>> says;
    // Phrases checked to be absent from both the host's text and zvpdfutil's line. Phrases in says
    // are checked against the host's text in English only, but against the log line in either
    // language.
    std::vector<const char*> never;
};

// clang-format off
const AcceptanceCase kCases[] = {
    {"untouched", 0, 1, Second::None, nullptr, false, true, {}, {}},
    {"content_replaced", 0, 1, Second::None, replaceContent, false, false,
     {{"changed after signing", "после подписания документ изменён"}}, {}},
    {"page_added", 0, 1, Second::None, addPage, false, false,
     {{"changed after signing", "после подписания документ изменён"}}, {}},
    {"annotation_over_stamp_p1", 1, 1, Second::None, annotateOverStamp, false, false,
     {{"against its certification", "вопреки его заверению"}}, {}},
    {"annotation_over_stamp_p3", 3, 1, Second::None, annotateOverStamp, false, true, {}, {}},
    {"form_value_changed_p1", 1, 1, Second::None, changeFormValue, false, false,
     {{"against its certification", "вопреки его заверению"}}, {}},
    {"form_value_changed_p2", 2, 1, Second::None, changeFormValue, false, true, {}, {}},
    {"second_good_signature", 0, 1, Second::Good, nullptr, false, true, {}, {}},
    {"second_signature_revoked", 0, 1, Second::Revoked, nullptr, false, false,
     {{"revoked", "отозван"}}, {"altered", "changed after signing"}},
    {"one_altered_byte", 0, 1, Second::None, alterOneByte, false, false,
     {{"altered", "подписанные данные изменены"}}, {}},
    {"revocation_down_cades_bes", 0, 1, Second::None, nullptr, true, false,
     {{"revocation status of the signer's certificate is unknown", "статус отзыва сертификата подписанта неизвестен"}},
     {"revoked", "отозван"}},
    {"revocation_down_cades_t", 0, 5, Second::None, nullptr, true, false,
     {{"revocation status of the signer's certificate is unknown", "статус отзыва сертификата подписанта неизвестен"}},
     {"revoked", "отозван"}},
    {"revocation_down_cades_x_long_type_1", 0, 93, Second::None, nullptr, true, true, {}, {}},
};
// clang-format on

class Acceptance : public EndToEnd, public ::testing::WithParamInterface<AcceptanceCase> {
protected:
    // Revocation cases set http_proxy for verification and never clear it. Unsetting it here keeps
    // the dead proxy from reaching later tests in this process.
    void TearDown() override {
        ::unsetenv("http_proxy");
        EndToEnd::TearDown();
    }

    // Signs through the host's script object. The certificate goes as hex of its file, and the tsp
    // URL depends on the form. appearance stays nullopt for an invisible signature, and cadesType
    // goes as an unsigned 32-bit value.
    Signed signWith(const fs::path& file, const std::string& certificate, std::int32_t mode, std::int32_t cadesType,
                    bool visible) {
        zv::host::AutomationDocument doc(*host_);
        // Open answers -1 on success. Any other value fails the case but does not stop it.
        EXPECT_EQ(doc.Open(file), -1) << doc.lastError();
        std::optional<std::u16string> appearance;
        if (visible) appearance = wide(kStamp);
        // Empty for form 1. For forms 5 and 93 it is the local time-stamp service's URL.
        const std::string tsp = cadesType == 1 ? "" : TestPki::url("ZV_TSA_URL");
        const std::vector<zv::host::ScriptArgument> args{wide(hexOf(TestPki::read(certificate))),
                                                         wide(""),
                                                         mode,
                                                         wide("Approved"),
                                                         wide("Moscow"),
                                                         wide("signer@example.org"),
                                                         wide(tsp),
                                                         false,
                                                         false,
                                                         appearance,
                                                         static_cast<std::uint32_t>(cadesType)};
        return Signed{doc.GetJSObject()->call("ZVSign", args)};
    }

    // passed() holds only for a Boolean true. A text answer, as given with a failure message,
    // counts as not passed, whatever the text says.
    struct Verdict {
        zv::host::ScriptValue answer;
        nlohmann::json report;
        std::string text() const { return Zarvena::text::utf16ToUtf8(answer.text); }
        bool passed() const { return answer.kind == zv::host::ScriptValue::Kind::Boolean && answer.boolean; }
    };
    // An empty requiredSigner sends an empty hex string, so any signer is accepted. Otherwise the
    // certificate's bytes go as hex.
    Verdict verify(const fs::path& file, const std::string& requiredSigner = "") {
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), -1) << doc.lastError();
        Verdict v;
        const std::string hex = requiredSigner.empty() ? "" : hexOf(TestPki::read(requiredSigner));
        v.answer = doc.GetJSObject()->call("ZVVerify", {false, false, wide(hex), false, false});
        // nlohmann::json::parse throws on a malformed report, which fails the test at this point
        // instead of at a later lookup.
        v.report = nlohmann::json::parse(doc.lastVerificationReport());
        return v;
    }

    // `zvpdfutil verify` over a folder holding only the file: its log line.
    std::string utilVerdict(const fs::path& file, bool revocationDown) {
        // The input folder is reused across calls, with the file overwritten. The log folder is
        // removed and made anew, so the log holds only this run's lines.
        const fs::path in = scratch_ / "util-in", logs = scratch_ / "util-logs";
        fs::create_directories(in);
        fs::remove_all(logs);
        fs::create_directories(logs);
        fs::copy_file(file, in / "doc.pdf", fs::copy_options::overwrite_existing);
        // A shell-style VAR=value prefix sets the dead proxy for this one command only.
        const std::string proxy = revocationDown ? "http_proxy=" + sh(TestPki::read("dead-url.txt")) + " " : "";
        const Command c = run(proxy + sh(fs::path(ZV_UTIL_PROGRAM)) + " verify -E -i " + sh(in) + " -r " + sh(logs));
        EXPECT_EQ(c.exitCode, 0) << c.output;
        const auto lines = batchtest::logLines(batchtest::logFile(logs));
        // The log must hold exactly two lines: the file name, then the verdict. On any other count
        // the case fails and gets back an empty line, which the caller's checks then also reject.
        if (lines.size() != 2) {
            ADD_FAILURE() << "log lines: " << lines.size();
            return {};
        }
        EXPECT_EQ(lines[0], "doc.pdf");
        return lines[1];
    }

    // The log line may be in either language, so either half of a says pair satisfies it.
    static bool saysEither(const std::string& text, const std::pair<const char*, const char*>& phrase) {
        return text.find(phrase.first) != std::string::npos || text.find(phrase.second) != std::string::npos;
    }
};

TEST_P(Acceptance, VerdictAndText) {
    const AcceptanceCase& c = GetParam();
    // These two certificates belong to the second signers (Good and Revoked).
    installMine("ee-2012-512");
    installMine("ee-revoked");
    start();
    ASSERT_TRUE(pluginRunning());

    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, formPdf());
    // Maps a DocMDP level to ZVSign's mode: 0 stays 0 (an ordinary signature), and otherwise it is
    // level + 1. For example, P1 gives 2, P2 gives 3 and P3 gives 4.
    const std::int32_t mode = c.certifyLevel == 0 ? 0 : c.certifyLevel + 1;
    // The first signature is always the visible one, with the case's form. Second signatures are
    // invisible and of form 1.
    const Signed first = signWith(file, "ee-2012-256.cer", mode, c.cadesType, true);
    ASSERT_TRUE(first.ok()) << first.error();
    if (c.second == Second::Good) {
        const Signed second = signWith(file, "ee-2012-512.cer", 0, 1, false);
        ASSERT_TRUE(second.ok()) << second.error();
    }
    if (c.second == Second::Revoked) {
        // The core refuses a signer it finds revoked; this one signed while
        // its revocation services could not be reached.
        ::setenv("http_proxy", TestPki::read("dead-url.txt").c_str(), 1);
        // Signing happens between setenv and unsetenv, so verification below is not affected by
        // this proxy.
        const Signed second = signWith(file, "ee-revoked.cer", 0, 1, false);
        ::unsetenv("http_proxy");
        ASSERT_TRUE(second.ok()) << second.error();
    }
    // Every case with a change has a single signature, so the change affects only that one.
    if (c.change) writeFile(file, c.change(readFile(file)));
    // Set after signing, so signing itself reached the services. It stays set until TearDown.
    if (c.revocationDown) ::setenv("http_proxy", TestPki::read("dead-url.txt").c_str(), 1);

    const Verdict v = verify(file);
    EXPECT_EQ(v.passed(), c.valid) << v.text() << "\n" << v.report.dump(1);
    // Only the English half is looked for here, so the host's text is expected in English.
    for (const auto& phrase : c.says) EXPECT_NE(v.text().find(phrase.first), std::string::npos) << v.text();
    for (const char* phrase : c.never) EXPECT_EQ(v.text().find(phrase), std::string::npos) << v.text();
    // The report holds one entry per signature: one for None and two otherwise.
    ASSERT_EQ(v.report.size(), c.second == Second::None ? 1u : 2u) << v.report.dump(1);
    for (const auto& s : v.report) {
        // For each signature, an empty reason means a valid verdict, and a non-empty reason means
        // any other verdict.
        EXPECT_EQ(s["reason"].get<std::string>().empty(), s["verdict"] == "valid") << s.dump();
        if (!s["reason"].get<std::string>().empty()) {
            // Each failing signature's reason is part of the message, which names its field.
            EXPECT_NE(v.text().find(s["reason"].get<std::string>()), std::string::npos) << s.dump();
            // Each reason must contain the name of its signature's field.
            EXPECT_NE(s["reason"].get<std::string>().find(s["field"].get<std::string>()), std::string::npos);
        }
    }
    if (c.valid) {
        for (const auto& s : v.report) EXPECT_EQ(s["verdict"], "valid") << s.dump();
    }
    // Forms 1 and 5 end as "unknown", not "invalid", when revocation cannot be checked. The
    // form-93 case is expected to stay valid.
    if (c.revocationDown && !c.valid) {
        EXPECT_EQ(v.report[0]["verdict"], "unknown");
        EXPECT_EQ(v.report[0]["revocationStatus"], "unknown");
    }
    // This reads the report in signing order: entry 1 is the ee-revoked signature.
    if (c.second == Second::Revoked) {
        EXPECT_EQ(v.report[1]["revocationStatus"], "revoked");
        EXPECT_EQ(v.report[1]["verdict"], "invalid");
        // The first signer's document: another signer's revoked certificate
        // breaks nothing that was signed.
        const Verdict required = verify(file, "ee-2012-256.cer");
        EXPECT_TRUE(required.passed()) << required.text();
    }

    const std::string line = utilVerdict(file, c.revocationDown);
    if (c.valid) {
        EXPECT_EQ(line, "[+] Подпись с заданными параметрами существует и верна.");
    } else {
        // rfind with position 0 checks that the line starts with "[-] ".
        EXPECT_EQ(line.rfind("[-] ", 0), 0u) << line;
        for (const auto& phrase : c.says) EXPECT_TRUE(saysEither(line, phrase)) << line;
        for (const char* phrase : c.never) EXPECT_EQ(line.find(phrase), std::string::npos) << line;
    }
}

// Case names become test names, so they must stay unique and contain only identifier characters.
INSTANTIATE_TEST_SUITE_P(Cases, Acceptance, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
