// What our own host's later signatures, and other programs' edits, look
// like to the modification analysis of documents signed through the host and
// the test plug-in, for files of several producers.

#include "SigningFixture.h"
#include "host/validation/ModificationAnalysis.h"
#include "support/PdfRevisionEdits.h"

using namespace hosttest;

namespace {

using testsupport::RevisionEditor;
using zv::host::ModificationClass;

// Opens the file afresh on every call and passes the second byte range's offset plus its length,
// which is where this signature's covered bytes end, so the analysis judges only what was written
// after that point.
zv::host::ModificationReport analyse(const fs::path& file, const SignatureBytes& signature) {
    auto document = zv::host::PdfDocument::open(file);
    return zv::host::analyseModifications(*document, signature.range[2] + signature.range[3]);
}

std::string className(ModificationClass kind) { return zv::host::modificationClassName(kind); }

class ModificationPerProducer : public SigningFixture, public ::testing::WithParamInterface<Producer> {};

TEST_P(ModificationPerProducer, ASecondSignatureIsSigningAndEditsAreSeen) {
    const fs::path file = scratch_ / "doc.pdf";
    produce(GetParam(), scratch_.path(), file);
    // Each ASSERT stops the test, so later steps never run on a file that failed to sign or lacks
    // two signatures.
    ASSERT_TRUE(sign(file).boolean);
    SignArgs second;
    second.appearance =
        R"({"pageNumber": "1","coords" : [100,300,300,200],"customAppearance": { "appearanceType" : 4,"logoFile" : "" }})";
    second.certificate = certificateHex("ee-2012-512.cer");
    ASSERT_TRUE(sign(file, second).boolean);
    const auto sigs = signatures(file);
    ASSERT_EQ(sigs.size(), 2u);

    const auto first = analyse(file, sigs[0]);
    // To the first signature, the second signature is the only later change; no certification was
    // applied, so the DocMDP level stays 0 and no change text is reported.
    EXPECT_EQ(className(first.kind), "signatures") << first.change;
    EXPECT_TRUE(first.allowed);
    EXPECT_EQ(first.docMdpLevel, 0);
    EXPECT_EQ(first.change, "");
    // Nothing follows the last signature's byte range, so its class is "none".
    const auto last = analyse(file, sigs[1]);
    EXPECT_EQ(className(last.kind), "none");
    EXPECT_TRUE(last.allowed);

    // Every edit below starts again from these twice-signed bytes, so the edits never pile up on
    // each other.
    const std::string signedTwice = readFile(file);
    struct Edit {
        const char* name;
        std::function<void(RevisionEditor&)> apply;
        ModificationClass kind;
        const char* change;
    } edits[] = {
        {"content", [](RevisionEditor& e) { e.replacePageContent(0, "BT /F1 24 Tf 72 720 Td (Forged) Tj ET"); },
         ModificationClass::Other, "page 1 content replaced"},
        {"content elsewhere", [](RevisionEditor& e) { e.pointPageContentElsewhere(1, "0 0 m 500 500 l S"); },
         ModificationClass::Other, "page 2 content replaced"},
        {"page", [](RevisionEditor& e) { e.addPage(); }, ModificationClass::Other, "a page was added"},
        {"annotation", [](RevisionEditor& e) { e.addAnnotation(0, "[100 200 300 300]"); },
         ModificationClass::Annotations, ""},
    };
    for (const Edit& edit : edits) {
        // A fresh editor for each edit keeps each case to exactly one appended change.
        RevisionEditor editor(signedTwice);
        edit.apply(editor);
        // The same path is overwritten on every pass, so reports never mix edits.
        const fs::path edited = scratch_ / "edited.pdf";
        writeFile(edited, editor.finish());
        // Both signatures end before the edit, so each must classify it the same way.
        for (const SignatureBytes& s : sigs) {
            const auto report = analyse(edited, s);
            EXPECT_EQ(className(report.kind), className(edit.kind)) << edit.name << ": " << report.change;
            // Only changes outside the Other class count as permitted; here that means only the
            // annotation case.
            EXPECT_EQ(report.allowed, edit.kind != ModificationClass::Other) << edit.name;
            // An empty expected change, as in the annotation row, is found at position 0 of any
            // string, so that row passes whatever text is reported.
            EXPECT_NE(report.change.find(edit.change), std::string::npos) << edit.name << ": " << report.change;
        }
    }
}

// The producer's name becomes the instance name, so each producer's name must be unique and usable
// as a test name.
INSTANTIATE_TEST_SUITE_P(Producers, ModificationPerProducer, ::testing::ValuesIn(kProducers),
                         [](const ::testing::TestParamInfo<Producer>& param) { return std::string(param.param.name); });

// A certified document signed again through the host: signing is what each
// level but "no changes" permits (the host refuses to sign at level 1, so
// nothing is written); an annotation needs level 3.
TEST_F(SigningFixture, LaterSignaturesAndAnnotationsAgainstEachCertificationLevel) {
    struct Level {
        std::int32_t mode;  // ZVSign's permission mode: 2-4 certify with P 1-3
        int docMdp;
        bool signingAllowed, annotationAllowed;
    } levels[] = {{2, 1, false, false}, {3, 2, true, false}, {4, 3, true, true}};
    for (const Level& level : levels) {
        SCOPED_TRACE("P " + std::to_string(level.docMdp));
        const fs::path file = scratch_ / ("certified-" + std::to_string(level.docMdp) + ".pdf");
        writeFile(file, handmadePdf());
        SignArgs certify;
        certify.mode = level.mode;
        ASSERT_TRUE(sign(file, certify).boolean);
        // Kept so that a refused signature can be checked byte for byte, and so the annotation is
        // added to the certified revision.
        const std::string certified = readFile(file);
        if (level.signingAllowed) {
            ASSERT_TRUE(sign(file).boolean);
            const auto sigs = signatures(file);
            ASSERT_EQ(sigs.size(), 2u);
            // The certification is always the first signature, so its report describes the later
            // approval signature.
            const auto signing = analyse(file, sigs[0]);
            EXPECT_EQ(className(signing.kind), "signatures") << signing.change;
            EXPECT_EQ(signing.docMdpLevel, level.docMdp);
            EXPECT_TRUE(signing.allowed);
        } else {
            EXPECT_FALSE(sign(file).boolean);
            // A refused signature must leave the file untouched, not half written.
            EXPECT_EQ(readFile(file), certified);
        }

        // The annotation is appended to the certified bytes, so signatures(file)[0] below is the
        // certification in both branches.
        RevisionEditor editor(certified);
        editor.addAnnotation(0, "[100 200 300 300]");  // over the stamp
        writeFile(file, editor.finish());
        const auto annotated = analyse(file, signatures(file)[0]);
        EXPECT_EQ(className(annotated.kind), "annotations") << annotated.change;
        EXPECT_EQ(annotated.allowed, level.annotationAllowed);
        // The change text is checked only when the annotation is refused.
        if (!level.annotationAllowed) {
            EXPECT_EQ(annotated.change, "annotation added on page 1");
        }
    }
}

// A locking signature makes its own field read-only; signing again is still
// only signing.
TEST_F(SigningFixture, SigningAfterALockingSignature) {
    const fs::path file = scratch_ / "locked.pdf";
    writeFile(file, handmadePdf());
    SignArgs lock;
    lock.mode = std::int32_t{1};
    ASSERT_TRUE(sign(file, lock).boolean);
    SignArgs invisible;
    // Clearing the appearance makes the second signature invisible, so it adds no widget to the
    // page.
    invisible.appearance.reset();
    ASSERT_TRUE(sign(file, invisible).boolean);
    // The report for the locking signature must still class the later signature as plain signing
    // and allow it.
    const auto report = analyse(file, signatures(file)[0]);
    EXPECT_EQ(className(report.kind), "signatures") << report.change;
    EXPECT_TRUE(report.allowed);
}

}  // namespace
