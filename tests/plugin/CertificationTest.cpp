// Certified documents on the script road of the real host, plug-in and
// core: a certification that allows no changes refuses every signature and
// a certified document a second certification, before anything is written;
// a certification that allows form filling still takes approval signatures.

#include <functional>

#include "EndToEndSupport.h"
#include "zvlib/WinError.h"

namespace e2e {
namespace {

namespace win = Zarvena::win;

// Signs one document twice through ZVSign and checks what the second signing does. The first step
// either certifies a blank page in mode 2 to 4 or writes a certified document built here by hand.
// The second signing must then either be appended and validate, or be refused with the case's
// Windows error code and a message containing "certified", leaving the file and its folder exactly
// as they were. kField, a field on page 0, is the appearance for both signings.
constexpr char kField[] = R"({"pageNumber": "0","coords" : [100,300,300,200]})";

// A document another program certified: the signature's value is not
// checked when signing, only its DocMDP entries are read. `params` goes into
// /TransformParams; without `perms` the catalog does not name the
// certification (a careless writer).
std::string foreignCertified(const std::string& params, bool perms) {
    // The indirect references assume the six objects take numbers 1 to 6 in the order they are
    // added: catalog, pages, page, empty content, widget, then the signature dictionary that the
    // widget's /V and the catalog's /Perms point at.
    testsupport::PdfBuilder pdf("%PDF-1.7\n");
    pdf.add(std::string("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /SigFlags 3 >>") +
            (perms ? " /Perms << /DocMDP 6 0 R >>" : "") + " >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> /Contents 4 0 R /Annots [5 0 R] >>");
    pdf.add("<< /Length 0 >>\nstream\n\nendstream");
    pdf.add("<< /Type /Annot /Subtype /Widget /FT /Sig /T (Certification) /Rect [0 0 0 0] /P 3 0 R /V 6 0 R >>");
    pdf.add(
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 20 10] "
        "/Contents <3000> /Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << "
        "/Type /TransformParams " +
        params + " /V /1.2 >> >>] >>");
    return pdf.finish();
}

struct CertificationCase {
    const char* name;
    std::int32_t firstMode;  // the document certified by us in this mode (2-4), or 0: `foreign`
    std::string foreign;     // the foreign document's /TransformParams entries
    // Whether the catalog gets /Perms naming the certification; read only when firstMode is 0.
    bool foreignPerms;
    std::int32_t secondMode;  // 0 plain, 1 locked, 2-4 certifying
    std::uint32_t code;       // 0: signed
};

// Mode 2 refuses every later signature with ERROR_WRITE_PROTECT, even a certification in mode 3,
// so that check takes precedence over the already-certified one. Modes 3 and 4 accept plain and
// locking signatures but give ERROR_ALREADY_EXISTS to a second certification. For foreign
// documents, /P 7, /P (1) and a catalog without /Perms still count as no changes, while a missing
// /P takes a plain signature and refuses only a certification.
const CertificationCase kCases[] = {
    {"no_changes_refuses_a_plain_signature", 2, "", false, 0, win::ERROR_WRITE_PROTECT},
    {"no_changes_refuses_a_locking_signature", 2, "", false, 1, win::ERROR_WRITE_PROTECT},
    {"no_changes_refuses_a_certification", 2, "", false, 3, win::ERROR_WRITE_PROTECT},
    {"form_filling_takes_a_plain_signature", 3, "", false, 0, 0},
    {"annotations_take_a_locking_signature", 4, "", false, 1, 0},
    {"form_filling_refuses_a_second_certification", 3, "", false, 2, win::ERROR_ALREADY_EXISTS},
    {"annotations_refuse_a_second_certification", 4, "", false, 4, win::ERROR_ALREADY_EXISTS},
    {"foreign_no_changes", 0, "/P 1", true, 0, win::ERROR_WRITE_PROTECT},
    {"foreign_no_changes_not_named_by_the_catalog", 0, "/P 1", false, 0, win::ERROR_WRITE_PROTECT},
    {"foreign_permission_out_of_range_counts_as_no_changes", 0, "/P 7", true, 0, win::ERROR_WRITE_PROTECT},
    {"foreign_permission_not_a_number_counts_as_no_changes", 0, "/P (1)", true, 0, win::ERROR_WRITE_PROTECT},
    {"foreign_default_permission_takes_a_plain_signature", 0, "", true, 0, 0},
    {"foreign_default_permission_refuses_a_certification", 0, "", true, 2, win::ERROR_ALREADY_EXISTS},
};

class Certified : public EndToEnd, public ::testing::WithParamInterface<CertificationCase> {
protected:
    // Passes the mode as ZVSign's third argument, with an empty PIN, no time-stamp server and
    // CAdES type 1. The raw answer is returned so the caller can tell a Boolean success from a
    // Text refusal.
    zv::host::ScriptValue signWithMode(const fs::path& file, std::int32_t mode) {
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), -1) << doc.lastError();
        return doc.GetJSObject()->call(
            "ZVSign", {wide(hexOf(TestPki::read("ee-2012-256.cer"))), wide(""), mode, wide("r"), wide("l"), wide("c"),
                       wide(""), false, false, wide(kField), std::uint32_t{1}});
    }
    // Keeps only file names, so the result compares directly with {"doc.pdf"}.
    static std::vector<fs::path> filesIn(const fs::path& folder) {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        return names;
    }
};

TEST_P(Certified, SecondSignature) {
    const CertificationCase& c = GetParam();
    start();
    ASSERT_TRUE(pluginRunning());
    const fs::path folder = scratch_ / "documents";
    fs::create_directories(folder);
    const fs::path file = folder / "doc.pdf";
    // The first signing must succeed, or the second one would test nothing.
    if (c.firstMode != 0) {
        writeFile(file, blankPdf());
        const zv::host::ScriptValue first = signWithMode(file, c.firstMode);
        ASSERT_TRUE(first.kind == zv::host::ScriptValue::Kind::Boolean && first.boolean)
            << Zarvena::text::utf16ToUtf8(first.text);
    } else {
        writeFile(file, foreignCertified(c.foreign, c.foreignPerms));
    }
    // On success these bytes must stay a prefix of the file, because the update is appended. On
    // refusal the file must equal them exactly.
    const std::string before = readFile(file);

    const zv::host::ScriptValue second = signWithMode(file, c.secondMode);
    if (c.code == 0) {
        ASSERT_TRUE(second.kind == zv::host::ScriptValue::Kind::Boolean && second.boolean)
            << Zarvena::text::utf16ToUtf8(second.text);
        EXPECT_EQ(readFile(file).compare(0, before.size(), before), 0) << "the update is appended";
        // Only documents certified here are verified further; the foreign certification's
        // /Contents and /ByteRange were written by hand and are not expected to verify.
        if (c.firstMode != 0) {
            expectQpdfCheck(file);
            expectOpensslAccepts(file);
            const auto outcomes = validate(file);
            // One outcome for the certification and one for the second signature.
            ASSERT_EQ(outcomes.size(), 2u);
            for (const auto& o : outcomes) EXPECT_TRUE(o.valid()) << o.fieldName << " " << o.sigIconState;
        }
        return;
    }
    ASSERT_EQ(second.kind, zv::host::ScriptValue::Kind::Text);
    EXPECT_EQ(second.errorCode, c.code) << Zarvena::text::utf16ToUtf8(second.text);
    EXPECT_NE(second.text.find(u"certified"), std::u16string::npos) << Zarvena::text::utf16ToUtf8(second.text);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(filesIn(folder), std::vector<fs::path>{"doc.pdf"}) << "a temporary file was left";
}

// Test names come from the case names, for example
// Cases/Certified.SecondSignature/foreign_no_changes.
INSTANTIATE_TEST_SUITE_P(Cases, Certified, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
