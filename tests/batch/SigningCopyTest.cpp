// The two ways a document reaches its signed copy: copied whole and signed
// in place (small documents), or signed by the host into an empty
// temporary while the source is only read (from BatchEngine's size). Both
// must give the same output, leave the source untouched, and leave no
// temporary and no final name behind a failure.

#include <gtest/gtest.h>

#include "BatchTestSupport.h"
#include "FakeHost.h"
#include "RecordingObserver.h"
#include "batch/BatchEngine.h"
#include "batch/FileCopy.h"
#include "batch/TemporaryOutput.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

using namespace batchtest;
using zv::batch::BatchEngine;
using zv::batch::BatchSettings;
using zv::batch::ScriptResult;
namespace win = Zarvena::win;

namespace {

// Each test document is this text followed by its own name after "%%EOF\n", which lets FakeHost
// recognise a temporary copy and journal it under the name of its document.
const std::string kPdf = "%PDF-1.4\nsource document\n%%EOF\n";

std::u16string u(const fs::path& p) { return Zarvena::text::utf8ToUtf16(p.string()); }

struct Road {
    const char* name;
    std::uint64_t signIntoFrom;
    bool signsInto;  // whether the host is given SignInto
};

// 64 << 20 is 67108864 bytes, so with both that size and 1000 the test documents of a few dozen
// bytes are copied and signed in place; 0 sends every document through SignInto.
const Road kRoads[] = {
    {"copied_and_signed_in_place", std::uint64_t{64} << 20, false},
    {"signed_into_an_empty_temporary", 0, true},
    {"small_enough_to_copy", 1000, false},
};

class SigningCopy : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        for (const auto& d : {in_, out_, err_}) fs::create_directories(d);
        engine_.setSignIntoFrom(GetParam().signIntoFrom);
    }
    // IgnoreErrors 1 keeps the batch going past a failed document, and appearance type 2 produces
    // no appearance description.
    BatchSettings settings() {
        BatchSettings s;
        s.DirInForSign = u(in_);
        s.DirTrueForSign = u(out_);
        s.DirFalseForSign = u(err_);
        s.DirLog = u(logs_);
        s.CadesType = 1;
        s.AppearanceType = 2;
        s.IgnoreErrors = 1;
        s.Observer = &observer_;
        return s;
    }
    std::uint32_t run(std::int32_t& count) {
        // PrepareSign takes the settings before RunSign, which reports the number of signed
        // documents through count.
        engine_.PrepareSign(settings());
        return engine_.RunSign(count);
    }
    void document(const std::string& name) { writeFile(in_ / name, kPdf + name); }
    std::vector<std::string> temporaries(const fs::path& folder) {
        std::vector<std::string> found;
        for (const auto& name : names(folder))
            if (zv::batch::temporaryOwner(name)) found.push_back(name);
        return found;
    }

    // Members are initialised in declaration order, so scratch_ must come before the paths built
    // from it, and host_ before engine_, whose constructor takes host_.factory().
    Scratch scratch_;
    fs::path in_ = scratch_ / "in", out_ = scratch_ / "out", err_ = scratch_ / "err", logs_ = scratch_ / "logs";
    FakeHost host_;
    RecordingObserver observer_;
    BatchEngine engine_{host_.factory()};
};

TEST_P(SigningCopy, GivesTheSameSignedOutputAndLeavesTheSourceAlone) {
    document("a.pdf");
    document("b.pdf");
    std::int32_t count = -1;
    EXPECT_EQ(run(count), 0u);
    EXPECT_EQ(count, 2);
    for (const std::string name : {"a.pdf", "b.pdf"}) {
        // The output is the source followed by the marker that FakeHost adds on a successful
        // ZVSign, while the source keeps its bytes.
        EXPECT_EQ(readFile(out_ / name), kPdf + name + kSignedMarker) << name;
        EXPECT_EQ(readFile(in_ / name), kPdf + name) << name;
    }
    EXPECT_TRUE(temporaries(out_).empty());
    EXPECT_TRUE(names(err_).empty());
    if (GetParam().signsInto) {
        // The host read the sources and wrote each into a temporary of the
        // output folder.
        EXPECT_EQ(host_.openedPaths, (std::vector<fs::path>{in_ / "a.pdf", in_ / "b.pdf"}));
        ASSERT_EQ(host_.signedInto.size(), 2u);
        for (const fs::path& file : host_.signedInto) {
            EXPECT_EQ(file.parent_path(), out_);
            EXPECT_TRUE(zv::batch::temporaryOwner(file.filename().string())) << file;
        }
    } else {
        EXPECT_TRUE(host_.signedInto.empty());
        // On the copying roads the host opens only the copies placed in the output folder.
        for (const fs::path& opened : host_.openedPaths) EXPECT_EQ(opened.parent_path(), out_);
    }
}

TEST_P(SigningCopy, AFailedDocumentLeavesNoOutputAndAnUntouchedSource) {
    document("a.pdf");
    document("b.pdf");
    // Refused at both tries: the first is tried again on a fresh opening.
    host_.byName["a.pdf"].results = {ScriptResult::message(u"first", 0), ScriptResult::message(u"second", 0)};
    std::int32_t count = -1;
    EXPECT_EQ(run(count), 0u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(names(out_), std::vector<std::string>{"b.pdf"});
    EXPECT_EQ(readFile(in_ / "a.pdf"), kPdf + "a.pdf");
    // The failed document is placed in the error folder unchanged, and the output folder keeps no
    // file for it.
    EXPECT_EQ(readFile(err_ / "a.pdf"), kPdf + "a.pdf");
    EXPECT_EQ(readFile(out_ / "b.pdf"), kPdf + "b.pdf" + kSignedMarker);
    // Both tries of a.pdf were given the same temporary, and it is gone.
    if (GetParam().signsInto) {
        // Three SignInto calls: two for the tries of a.pdf, which must share one temporary that is
        // deleted afterwards, and one for b.pdf.
        ASSERT_EQ(host_.signedInto.size(), 3u);
        EXPECT_EQ(host_.signedInto[0], host_.signedInto[1]);
        EXPECT_FALSE(fs::exists(host_.signedInto[0]));
    }
}

TEST_P(SigningCopy, AnOutputFolderThatCannotBeWrittenFailsBeforeTheHost) {
    document("a.pdf");
    // A plain file stands where the output folder should be, and with IgnoreErrors 0 the run must
    // return its error.
    writeFile(scratch_ / "outfile", "");
    BatchSettings s = settings();
    s.DirTrueForSign = u(scratch_ / "outfile");
    s.IgnoreErrors = 0;
    engine_.PrepareSign(s);
    std::int32_t count = -1;
    EXPECT_EQ(engine_.RunSign(count), win::ERROR_PATH_NOT_FOUND);
    // The error comes before any host document is created.
    EXPECT_EQ(host_.created, 0);
    EXPECT_EQ(readFile(in_ / "a.pdf"), kPdf + "a.pdf");
}

// Each instance is named after its road, for example
// Roads/SigningCopy.GivesTheSameSignedOutputAndLeavesTheSourceAlone/signed_into_an_empty_temporary.
INSTANTIATE_TEST_SUITE_P(Roads, SigningCopy, ::testing::ValuesIn(kRoads),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PrepareSigningCopy, ChecksTheSourceAsACopyWouldAndCopiesOnlyBelowTheSize) {
    Scratch scratch;
    writeFile(scratch / "doc.pdf", kPdf);
    fs::create_directories(scratch / "out");
    struct Case {
        const char* name;
        fs::path source;
        std::uint64_t signIntoFrom;
        std::uint32_t code;
        bool sourceFailure;
        bool signInto;
        std::string content;  // of the temporary, when made
    };
    const Case cases[] = {
        {"below_the_size_copied", scratch / "doc.pdf", kPdf.size() + 1, 0, false, false, kPdf},
        {"at_the_size_left_empty", scratch / "doc.pdf", kPdf.size(), 0, false, true, ""},
        {"missing_source", scratch / "none.pdf", 0, win::ERROR_FILE_NOT_FOUND, true, false, ""},
        {"folder_as_source", scratch / "out", 0, win::ERROR_ACCESS_DENIED, true, false, ""},
    };
    for (const Case& c : cases) {
        fs::path temporary;
        // signInto starts as the opposite of the expected value, so every case shows that
        // prepareSigningCopy sets it.
        bool signInto = !c.signInto;
        const zv::batch::CopyFailure failure =
            zv::batch::prepareSigningCopy(c.source, scratch / "out", c.signIntoFrom, temporary, signInto);
        EXPECT_EQ(failure.code, c.code) << c.name;
        EXPECT_EQ(failure.source, c.sourceFailure) << c.name;
        EXPECT_EQ(signInto, c.signInto) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(temporary.parent_path(), scratch / "out") << c.name;
            EXPECT_EQ(readFile(temporary), c.content) << c.name;
            // Removing the temporary lets the check below show that nothing else was left in the
            // output folder, failed cases included.
            fs::remove(temporary);
        }
        EXPECT_TRUE(names(scratch / "out").empty()) << c.name;
    }
    // An output folder that is missing fails as the folder's.
    fs::path temporary;
    bool signInto = true;
    const zv::batch::CopyFailure failure =
        zv::batch::prepareSigningCopy(scratch / "doc.pdf", scratch / "gone", 0, temporary, signInto);
    // A missing output folder is reported with source false and signInto left false.
    EXPECT_EQ(failure.code, win::ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(failure.source);
    EXPECT_FALSE(signInto);
}

}  // namespace
