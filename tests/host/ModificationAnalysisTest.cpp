// What the revisions appended after a signed range changed: small handmade
// form documents (a text field, a read-only field, a signed and an empty
// signature field, a square annotation), certified at each DocMDP level or
// not, with the end of their last revision standing for a signature's byte
// range; each case appends an update and checks the class, whether the level
// allows it and the change named.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "host/HostError.h"
#include "host/document/PdfDocument.h"
#include "host/validation/ModificationAnalysis.h"
#include "support/PdfBuilder.h"
#include "support/PdfRevisionEdits.h"
#include "support/PdfRevisions.h"
#include "support/ScratchDir.h"

namespace {

using Scratch = testsupport::ScratchDir;

using testsupport::PdfUpdate;
using testsupport::RevisionEditor;
using testsupport::streamBody;
using zv::host::ModificationClass;

// Object numbers of the form document.
enum : int {
    // The numbers follow the order in which formDocument adds objects, from 1: the catalogue is 1,
    // the orphan 13, the font 14, which matches the references inside the bodies.
    kCatalog = 1,
    kPages,
    kPage,
    kContent,
    kText,
    kForm,
    kLocked,
    kSigned,
    kSignature,
    kTextAppearance,
    kEmptySig,
    kSquare,
    kOrphan,
    kFont
};

// A one-page form document; `docMdp` 1-3 certifies it (the signed field's
// signature carries the DocMDP reference), 0 leaves it uncertified. `padding`
// bytes of an unused stream make it as large as needed.
std::string formDocument(int docMdp, std::size_t padding = 0) {
    // The catalogue names the DocMDP signature 9 0 R under /Perms only when certified, and only
    // then does object 9 carry the /Reference with /P set to the level; a padding stream, when
    // asked for, becomes object 15.
    testsupport::PdfBuilder pdf;
    const std::string perms = docMdp != 0 ? " /Perms << /DocMDP 9 0 R >>" : "";
    pdf.add("<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R" + perms + " >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 14 0 R >> >> /Annots [5 0 R 7 0 R 8 0 R 11 0 R 12 0 R] >>");
    pdf.add(streamBody("BT /F1 24 Tf 72 720 Td (Contract) Tj ET"));
    pdf.add(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Text1) /V (old) /Rect [72 600 272 620] /P 3 0 R"
        " /AP << /N 10 0 R >> >>");
    pdf.add("<< /Fields [5 0 R 7 0 R 8 0 R 11 0 R] /SigFlags 3 /DA (/Helv 0 Tf 0 g) >>");
    pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Locked) /Ff 1 /V (fixed) /Rect [72 560 272 580] /P 3 0 R >>");
    // Sig1 is the signed field, its /V the signature dictionary 9; Sig2, object 11, has no /V and
    // stays an empty signature field.
    pdf.add("<< /Type /Annot /Subtype /Widget /FT /Sig /T (Sig1) /V 9 0 R /F 132 /Rect [0 0 0 0] /P 3 0 R >>");
    const std::string reference =
        docMdp != 0
            ? " /Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << /Type /TransformParams /P " +
                  std::to_string(docMdp) + " /V /1.2 >> >>]"
            : "";
    pdf.add("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 0 0 0] /Contents <00>" +
            reference + " >>");
    pdf.add(streamBody("/Tx BMC BT /F1 12 Tf 2 4 Td (old) Tj ET EMC",
                       "/Type /XObject /Subtype /Form /BBox [0 0 200 20]"
                       " /Resources << /Font << /F1 14 0 R >> >>"));
    pdf.add("<< /Type /Annot /Subtype /Widget /FT /Sig /T (Sig2) /F 4 /Rect [300 100 500 150] /P 3 0 R >>");
    pdf.add("<< /Type /Annot /Subtype /Square /Rect [400 400 500 500] /C [0 0 1] /P 3 0 R >>");
    // Object 13 is listed nowhere, so no other object refers to it.
    pdf.add("<< /Note (kept by no one) >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    if (padding != 0) pdf.add(streamBody(std::string(padding, '%')));
    return pdf.finish();
}

// Redefines object `number` of the document with `body`.
PdfUpdate redefine(int number, const std::string& body) {
    PdfUpdate u;
    u.objects[number] = body;
    return u;
}

// The page body exactly as formDocument writes it, so a case can change one entry and keep the
// rest.
const std::string kPageBody =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
    " /Resources << /Font << /F1 14 0 R >> >> /Annots [5 0 R 7 0 R 8 0 R 11 0 R 12 0 R] >>";

// A whole new cross-reference table without /Prev that lists every object
// where it was, except object 4, which it sends to a new body.
std::string shadowingTable(const std::string& base) {
    // Parses the base with qpdf for its table, appends a new body of object 4, then a single table
    // from 0 listing every object at its old offset but 4 at the new one. One subsection means the
    // base's objects must be numbered 1 to N without gaps.
    QPDF q;
    q.processMemoryFile("base", base.data(), base.size());
    std::string out = base;
    const std::size_t content = out.size();
    out += "4 0 obj\n" + streamBody("0 0 m 600 800 l S") + "\nendobj\n";
    const std::size_t xref = out.size();
    const auto table = q.getXRefTable();
    out += "xref\n0 " + std::to_string(table.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto& [id, entry] : table) {
        // Each entry is 20 characters plus the terminating NUL, which fits in 32.
        char line[32];
        std::snprintf(
            line, sizeof line, "%010lld 00000 n \n",
            static_cast<long long>(id.getObj() == kContent ? static_cast<long long>(content) : entry.getOffset()));
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(table.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

struct Case {
    const char* name;
    int docMdp;
    // The document after the signature's range, made from the signed bytes.
    std::function<std::string(const std::string&)> later;
    ModificationClass kind;
    bool allowed;
    const char* change;           // what the report names (a part of it); "" when allowed
    // The range handed to the analysis is base.size() minus this, so 0 ends it exactly at the end
    // of the base's last revision.
    long long signedShortBy = 0;  // the signature's range ends this many bytes before the revision does
};

// Appends one incremental update to the base bytes.
std::string with(const std::string& base, const PdfUpdate& u) { return testsupport::appendUpdate(base, u); }

// Wraps one RevisionEditor operation as a `later` function applied to the signed bytes.
template <class Edit>
std::function<std::string(const std::string&)> edit(Edit e) {
    return [e](const std::string& base) {
        RevisionEditor editor(base);
        e(editor);
        return editor.finish();
    };
}

std::function<std::string(const std::string&)> update(PdfUpdate u) {
    return [u](const std::string& base) { return with(base, u); };
}

// Adds /DSS 20 0 R, a dictionary of one certificate stream 21, to a catalogue without /Perms;
// dssCertified keeps /Perms so that on a certified base only /DSS changes.
PdfUpdate dss() {
    PdfUpdate u;
    u.objects[kCatalog] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R /DSS 20 0 R >>";
    u.objects[20] = "<< /Certs [21 0 R] >>";
    u.objects[21] = streamBody("certificate");
    return u;
}

PdfUpdate dssCertified() {
    PdfUpdate u = dss();
    u.objects[kCatalog] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R /Perms << /DocMDP 9 0 R >> /DSS 20 0 R >>";
    return u;
}

// Shared by three cases: the same value change is refused at level 1 and allowed at level 2 and
// uncertified.
auto textValue = edit([](RevisionEditor& e) { e.setFieldValue("Text1", "new"); });

const Case kCases[] = {
    {"Nothing", 0, [](const std::string& base) { return base; }, ModificationClass::None, true, ""},
    {"OnlySpaceAfter", 1, [](const std::string& base) { return base + "\n\n  \n"; }, ModificationClass::None, true, ""},
    {"UnreferencedObject", 1, update(redefine(20, "<< /Unused true >>")), ModificationClass::Revalidation, true, ""},

    {"DssAddedCertifiedP1", 1, update(dssCertified()), ModificationClass::Revalidation, true, ""},
    {"DssAdded", 0, update(dss()), ModificationClass::Revalidation, true, ""},

    {"EmptySignatureFieldSigned", 2, update([] {
         PdfUpdate u;
         u.objects[kEmptySig] =
             "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Sig2) /F 4 /Rect [300 100 500 150] /P 3 0 R"
             " /V 20 0 R /AP << /N 21 0 R >> >>";
         u.objects[20] = "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 0 0 0] /Contents <00> >>";
         u.objects[21] = streamBody("q 0 0 1 rg 0 0 200 50 re f Q", "/Type /XObject /Subtype /Form /BBox [0 0 200 50]");
         return u;
     }()),
     ModificationClass::Signatures, true, ""},
    {"SignatureFieldAdded", 2, update([] {
         PdfUpdate u;
         u.objects[kPage] =
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
             " /Resources << /Font << /F1 14 0 R >> >> /Annots [5 0 R 7 0 R 8 0 R 11 0 R 12 0 R 20 0 R] >>";
         u.objects[kForm] = "<< /Fields [5 0 R 7 0 R 8 0 R 11 0 R 20 0 R] /SigFlags 3 /DA (/Helv 0 Tf 0 g) >>";
         u.objects[20] =
             "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Sig3) /F 132 /Rect [0 0 0 0] /P 3 0 R /V 21 0 R >>";
         u.objects[21] = "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 0 0 0] /Contents <00> >>";
         return u;
     }()),
     ModificationClass::Signatures, true, ""},
    {"SignatureFieldAddedCertifiedP1", 1, update([] {
         PdfUpdate u;
         u.objects[kForm] = "<< /Fields [5 0 R 7 0 R 8 0 R 11 0 R 20 0 R] /SigFlags 3 /DA (/Helv 0 Tf 0 g) >>";
         u.objects[20] = "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Sig3) /F 132 /Rect [0 0 0 0] /P 3 0 R >>";
         return u;
     }()),
     ModificationClass::Signatures, false, "signature field Sig3 added"},

    {"FormValueP1", 1, textValue, ModificationClass::FormFilling, false, "field Text1 value changed"},
    {"FormValueP2", 2, textValue, ModificationClass::FormFilling, true, ""},
    {"FormValueUncertified", 0, textValue, ModificationClass::FormFilling, true, ""},
    {"FormAppearanceRewritten", 2,
     update(redefine(kTextAppearance, streamBody("/Tx BMC BT /F1 12 Tf 2 4 Td (new) Tj ET EMC",
                                                 "/Type /XObject /Subtype /Form /BBox [0 0 200 20]"))),
     ModificationClass::FormFilling, true, ""},
    {"NeedAppearancesSet", 2,
     update(redefine(
         kForm, "<< /Fields [5 0 R 7 0 R 8 0 R 11 0 R] /SigFlags 3 /DA (/Helv 0 Tf 0 g) /NeedAppearances true >>")),
     ModificationClass::FormFilling, true, ""},
    {"LockedFieldValue", 0, edit([](RevisionEditor& e) { e.setFieldValue("Locked", "forged"); }),
     ModificationClass::Other, false, "read-only field Locked value changed"},
    {"SignedSignatureReplaced", 0,
     update(redefine(
         kSigned, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Sig1) /V 20 0 R /F 132 /Rect [0 0 0 0] /P 3 0 R >>")),
     ModificationClass::Other, false, "signature Sig1 replaced"},
    {"TextFieldAdded", 0, update([] {
         PdfUpdate u =
             redefine(kForm, "<< /Fields [5 0 R 7 0 R 8 0 R 11 0 R 20 0 R] /SigFlags 3 /DA (/Helv 0 Tf 0 g) >>");
         u.objects[20] = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Text2) /Rect [72 500 272 520] /P 3 0 R >>";
         return u;
     }()),
     ModificationClass::Other, false, "field Text2 added"},
    {"FieldRemoved", 0, update(redefine(kForm, "<< /Fields [5 0 R 8 0 R 11 0 R] /SigFlags 3 /DA (/Helv 0 Tf 0 g) >>")),
     ModificationClass::Other, false, "field Locked removed"},
    {"SignatureWidgetRemovedFromPage", 0,
     update(redefine(kPage,
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                     " /Resources << /Font << /F1 14 0 R >> >> /Annots [5 0 R 7 0 R 11 0 R 12 0 R] >>")),
     ModificationClass::Other, false, "a form field widget was removed from page 1"},

    {"AnnotationAddedP1", 1, edit([](RevisionEditor& e) { e.addAnnotation(0); }), ModificationClass::Annotations, false,
     "annotation added on page 1"},
    {"AnnotationAddedP2", 2, edit([](RevisionEditor& e) { e.addAnnotation(0); }), ModificationClass::Annotations, false,
     "annotation added on page 1"},
    {"AnnotationAddedP3", 3, edit([](RevisionEditor& e) { e.addAnnotation(0); }), ModificationClass::Annotations, true,
     ""},
    {"AnnotationAddedUncertified", 0, edit([](RevisionEditor& e) { e.addAnnotation(0); }),
     ModificationClass::Annotations, true, ""},
    {"AnnotationChanged", 3,
     update(redefine(kSquare, "<< /Type /Annot /Subtype /Square /Rect [0 0 612 792] /C [1 1 1] /P 3 0 R >>")),
     ModificationClass::Annotations, true, ""},
    {"AnnotationRemoved", 2, update([] {
         PdfUpdate u = redefine(kPage,
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                                " /Resources << /Font << /F1 14 0 R >> >> /Annots [5 0 R 7 0 R 8 0 R 11 0 R] >>");
         u.freed = {kSquare};
         return u;
     }()),
     ModificationClass::Annotations, false, "annotation removed from page 1"},
    {"FormWidgetAddedAsAnnotation", 3, update([] {
         PdfUpdate u =
             redefine(kPage,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                      " /Resources << /Font << /F1 14 0 R >> >> /Annots [5 0 R 7 0 R 8 0 R 11 0 R 12 0 R 20 0 R] >>");
         u.objects[20] = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Hidden) /Rect [0 0 612 792] /P 3 0 R >>";
         return u;
     }()),
     ModificationClass::Other, false, "a form field widget was added on page 1"},

    {"ContentStreamRedefined", 3,
     edit([](RevisionEditor& e) { e.replacePageContent(0, "BT /F1 24 Tf 72 720 Td (Forged) Tj ET"); }),
     ModificationClass::Other, false, "page 1 content replaced"},
    {"ContentPointedElsewhere", 0,
     edit([](RevisionEditor& e) { e.pointPageContentElsewhere(0, "BT /F1 24 Tf 72 720 Td (Forged) Tj ET"); }),
     ModificationClass::Other, false, "page 1 content replaced"},
    {"PageFontRedefined", 3, update(redefine(kFont, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>")),
     ModificationClass::Other, false, "page 1 /Resources changed"},
    {"PageAdded", 3, edit([](RevisionEditor& e) { e.addPage(); }), ModificationClass::Other, false, "a page was added"},
    {"PageEntryChanged", 3, update(redefine(kPage, kPageBody.substr(0, kPageBody.size() - 2) + "/Rotate 90 >>")),
     ModificationClass::Other, false, "page 1 /Rotate changed"},
    {"CatalogueEntryChanged", 3,
     update(redefine(
         kCatalog,
         "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R /OpenAction << /S /JavaScript /JS (app.alert(1)) >> >>")),
     ModificationClass::Other, false, "catalogue entry /OpenAction changed"},
    {"CertificationRemoved", 2, update(redefine(kCatalog, "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>")),
     ModificationClass::Other, false, "catalogue entry /Perms changed"},
    {"ObjectFreed", 3, update([] {
         PdfUpdate u;
         u.freed = {kOrphan};
         return u;
     }()),
     ModificationClass::Other, false, "object 13 0 freed"},
    {"SignatureDictionaryFreed", 0, update([] {
         PdfUpdate u;
         u.freed = {kSignature};
         return u;
     }()),
     ModificationClass::Other, false, "object 9 0 freed"},
    {"ContentStreamFreed", 0, update([] {
         PdfUpdate u;
         u.freed = {kContent};
         return u;
     }()),
     ModificationClass::Other, false, "page 1 content replaced"},
    {"OrphanRedefined", 0, update(redefine(kOrphan, "<< /Note (changed) >>")), ModificationClass::Other, false,
     "object 13 0 replaced"},
    {"TrailerRootChanged", 0, update([] {
         PdfUpdate u;
         u.objects[20] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R /OpenAction 21 0 R >>";
         u.objects[21] = "<< /S /JavaScript /JS (app.alert(1)) >>";
         u.root = "20 0 R";
         return u;
     }()),
     ModificationClass::Other, false, "the trailer's /Root changed"},

    {"MetadataAdded", 0, update([] {
         PdfUpdate u = redefine(kCatalog, "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R /Metadata 20 0 R >>");
         u.objects[20] = streamBody("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>", "/Type /Metadata /Subtype /XML");
         return u;
     }()),
     ModificationClass::Revalidation, true, ""},

    {"SignedRangeNotAtRevisionEnd", 0, textValue, ModificationClass::Other, false,
     "the signed range does not end at a revision", 20},
    {"UpdateAfterGarbage", 0, update([] {
         PdfUpdate u = redefine(kContent, streamBody("BT /F1 24 Tf 72 720 Td (Forged) Tj ET"));
         u.prefix = "garbage that no revision owns\n";
         return u;
     }()),
     ModificationClass::Other, false, "bytes that belong to no revision follow the signed range"},
    {"SecondTableShadowsFirst", 0, shadowingTable, ModificationClass::Other, false, "page 1 content replaced"},
    {"ObjectMovedOntoAnother", 0,
     [](const std::string& base) {
         // The update says object 13 now lives where the signed revision's
         // object 12 does.
         const std::string out = with(base, redefine(20, "<< >>"));
         // Builds a 20-byte entry at the offset of "12 0 obj", the +1 skipping the newline before
         // it, then replaces the update's "20 1\n" header (5 bytes) and its 20-byte entry with "13
         // 1\n" and that entry. The change is "", which find matches in any text, so only the
         // class and the refusal are checked.
         char entry[32];
         std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", base.find("\n12 0 obj") + 1);
         const std::size_t line = out.rfind("20 1\n");
         return out.substr(0, line) + "13 1\n" + entry + out.substr(line + 5 + 20);
     },
     ModificationClass::Other, false, ""},
};

// Each case on a small document (the signed revision parsed from memory) and
// on one past the memory limit (read from the file on demand).
class ModificationAnalysisTest : public ::testing::TestWithParam<std::tuple<Case, bool>> {
protected:
    Scratch scratch_;
};

// The class names are compared as strings so a mismatch prints readably; docMdpLevel must equal
// the case's level, 0 when uncertified.
TEST_P(ModificationAnalysisTest, ClassifiesTheLaterRevisions) {
    const Case& c = std::get<0>(GetParam());
    // The large run adds 5 << 20 bytes, 5 MiB, of padding to the signed revision.
    const std::string base = formDocument(c.docMdp, std::get<1>(GetParam()) ? std::size_t{5} << 20 : 0);
    scratch_.write("doc.pdf", c.later(base));
    auto document = zv::host::PdfDocument::open(scratch_ / "doc.pdf");
    const auto report =
        zv::host::analyseModifications(*document, base.size() - static_cast<std::size_t>(c.signedShortBy));
    EXPECT_EQ(zv::host::modificationClassName(report.kind), std::string(zv::host::modificationClassName(c.kind)))
        << report.change;
    EXPECT_EQ(report.docMdpLevel, c.docMdp);
    EXPECT_EQ(report.allowed, c.allowed) << report.change;
    if (c.allowed)
        EXPECT_EQ(report.change, "");
    else
        EXPECT_NE(report.change.find(c.change), std::string::npos) << "named instead: " << report.change;
}

INSTANTIATE_TEST_SUITE_P(Revisions, ModificationAnalysisTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Case, bool>>& param) {
                             // Runs with the padded document are suffixed _Large.
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) ? "_Large" : "");
                         });

// Updates whose cross-reference chain loops or leaves the file never get as
// far as the analysis: the document does not open (no repair), which the
// validation reports as a damaged file.
TEST(ModificationAnalysisHostile, BrokenPrevChainsDoNotOpen) {
    Scratch scratch;
    const std::string base = formDocument(0);
    struct {
        const char* name;
        std::string prev;
    } chains[] = {{"loop", "self"}, {"outside", "99999999"}, {"negative", "-5"}};
    for (const auto& chain : chains) {
        PdfUpdate u = redefine(kContent, streamBody("0 0 m 600 800 l S"));
        std::string later = with(base, u);
        // The update is written once to learn its table's offset from startxref, then again with
        // /Prev set to it; the loop holds only if the second write places its table at the same
        // offset.
        if (chain.prev == "self") {
            // /Prev names the update's own table.
            const std::size_t at = later.rfind("startxref\n") + 10;
            const std::string self = later.substr(at, later.find('\n', at) - at);
            u.prev = self;
            later = with(base, u);
        } else {
            u.prev = chain.prev;
            later = with(base, u);
        }
        scratch.write("doc.pdf", later);
        EXPECT_THROW(zv::host::PdfDocument::open(scratch / "doc.pdf"), zv::host::HostError) << chain.name;
    }
}

// A range that ends beyond the file, or an unreadable signed revision, is
// Other and never throws.
TEST(ModificationAnalysisHostile, ImpossibleRangesAreOther) {
    Scratch scratch;
    const std::string base = formDocument(1);
    scratch.write("doc.pdf", with(base, redefine(20, "<< >>")));
    auto document = zv::host::PdfDocument::open(scratch / "doc.pdf");
    // Ends at 0, at 5, in the middle of the base and one past the file's end; each must give
    // Other, refused, with a change named.
    for (std::uint64_t end :
         {std::uint64_t{0}, std::uint64_t{5}, std::uint64_t{base.size() / 2}, document->fileSize() + 1}) {
        const auto report = zv::host::analyseModifications(*document, end);
        EXPECT_EQ(report.kind, ModificationClass::Other) << end;
        EXPECT_FALSE(report.allowed);
        EXPECT_FALSE(report.change.empty());
    }
}

}  // namespace
