// Signing refused before anything is written: a file changed on disk since
// it was opened, a copy aimed at the open file, a document the host cannot
// read, a host without a handler. The files stay as they were and no copy
// is left behind.

#include "viewer/SignRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <filesystem>
#include <string>

#include "host/Host.h"
#include "support/FileBytes.h"
#include "support/PdfBuilder.h"
#include "support/ScratchDir.h"

namespace zv::viewer {
namespace {
namespace fs = std::filesystem;

// A minimal one-page document with an A4-sized media box that the host can open.
std::string onePage() {
    testsupport::PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    return pdf.finish();
}

// Page 0 with a 200 x 60 point rectangle. The too-small case sets its problem on top of this.
Placement goodPlacement() {
    Placement p;
    p.page = 0;
    p.user = QRectF(100, 100, 200, 60);
    return p;
}

// Counts only the folder's direct entries; tests compare it with the files they put there to spot
// a copy left behind.
std::size_t filesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class SignRunTest : public ::testing::Test {
protected:
    // The plug-in folder is created empty, so the host loads no signature handler, and a job
    // passing every other check is still refused.
    void SetUp() override {
        fs::create_directories(scratch_.path() / "plug_ins");
        host::HostOptions options;
        options.pluginFolder = scratch_.path() / "plug_ins";  // none: no handler
        host_ = std::make_unique<host::Host>(options);
        host_->loadPlugins();
        folder_ = scratch_.path() / "docs";
        fs::create_directories(folder_);
        file_ = folder_ / "doc.pdf";
        testsupport::writeFile(file_, onePage());
    }
    // Stamps the file as it is at this call. A case that rewrites the file afterwards must take a
    // fresh stamp unless the rewrite is meant to count as a change on disk.
    SignJob job() const {
        SignJob j;
        j.openFile = file_;
        j.openedStamp = FileStamp::of(file_);
        j.placement = goodPlacement();
        return j;
    }

    testsupport::ScratchDir scratch_;
    std::unique_ptr<host::Host> host_;
    fs::path folder_, file_;
};

TEST(FileStampTest, SeesEveryKindOfChange) {
    testsupport::ScratchDir scratch;
    const fs::path file = scratch.path() / "a.pdf";
    const std::string bytes(200000, 'a');
    testsupport::writeFile(file, bytes);
    const std::optional<FileStamp> opened = FileStamp::of(file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(FileStamp::of(file), opened);
    EXPECT_FALSE(FileStamp::of(scratch.path() / "missing.pdf"));

    // The same size, the time put back: only the tail tells.
    std::string changed = bytes;
    // Changes the byte ten from the end, so the size stays the same.
    changed[bytes.size() - 10] = 'b';
    testsupport::writeFile(file, changed);
    // UTIME_OMIT leaves the access time alone, while the modification time, held in nanoseconds,
    // is split into seconds and nanoseconds and set back to the stamped value.
    struct timespec times[2] = {{0, UTIME_OMIT}, {opened->modified / 1000000000, opened->modified % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const std::optional<FileStamp> tail = FileStamp::of(file);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->modified, opened->modified);
    // Size and time both match, so the stamp must also reflect the file's bytes near its end.
    EXPECT_NE(tail, opened);

    // One byte longer, so the size alone now differs.
    testsupport::writeFile(file, bytes + "x");
    EXPECT_NE(FileStamp::of(file), opened);
}

TEST_F(SignRunTest, NothingIsWrittenWhenSigningCannotGoOn) {
    const std::string original = testsupport::readFile(file_);
    struct Case {
        const char* name;
        std::function<void(SignJob&)> prepare;
        const char* says;  // part of the message
    };
    const Case cases[] = {
        {"changed on disk", [&](SignJob&) { testsupport::writeFile(file_, original + "%appended\n"); },
         "changed on disk"},
        {"copy over the open file", [&](SignJob& j) { j.saveAs = folder_ / "." / "doc.pdf"; }, "over the open file"},
        {"too small", [](SignJob& j) { j.placement.problem = PlacementProblem::TooSmall; }, "too small"},
        {"damaged",
         [&](SignJob& j) {
             // Half the file, which the host cannot read. The fresh stamp stops the change-on-disk
             // check from catching it first.
             testsupport::writeFile(file_, original.substr(0, original.size() / 2));
             j.openedStamp = FileStamp::of(file_);
         },
         "not signed"},
        {"encrypted",
         [&](SignJob& j) {
             // Opens without a password, yet the host cannot rewrite it.
             QPDF pdf;
             pdf.processMemoryFile("plain.pdf", original.data(), original.size());
             QPDFWriter writer(pdf, file_.c_str());
             // An empty user password lets the file open without one, while the owner password
             // keeps it encrypted.
             writer.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
             writer.write();
             j.openedStamp = FileStamp::of(file_);
         },
         "encrypted"},
        {"no handler", [](SignJob&) {}, "No signature handler"},
        {"no handler, saved as", [&](SignJob& j) { j.saveAs = folder_ / "copy.pdf"; }, "No signature handler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the original bytes, since earlier cases append to, truncate or
        // encrypt the file.
        testsupport::writeFile(file_, original);
        SignJob j = job();
        c.prepare(j);
        // Read after prepare, so the check is that signing itself changed nothing, even when
        // prepare already altered the file.
        const std::string before = testsupport::readFile(file_);
        const SignResult result = signDocument(*host_, j);
        EXPECT_EQ(result.status, SignStatus::Refused);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.says))) << result.message.toStdString();
        EXPECT_EQ(testsupport::readFile(file_), before);
        // Only doc.pdf may remain: no temporary file and, in the save-as case, no copy.pdf.
        EXPECT_EQ(filesIn(folder_), 1u) << "a copy was left behind";
    }
}

// A save-as target that already exists must survive a refused signing untouched, leaving exactly
// it and doc.pdf in the folder.
TEST_F(SignRunTest, AnExistingTargetIsKeptWhenSigningFails) {
    const fs::path target = folder_ / "kept.pdf";
    testsupport::writeFile(target, "the user's own file");
    SignJob j = job();
    j.saveAs = target;
    EXPECT_EQ(signDocument(*host_, j).status, SignStatus::Refused);
    EXPECT_EQ(testsupport::readFile(target), "the user's own file");
    EXPECT_EQ(filesIn(folder_), 2u);
}

}  // namespace
}  // namespace zv::viewer
