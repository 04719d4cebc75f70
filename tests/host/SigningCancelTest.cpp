// Progress and cancel of a signature while the handler reads the bytes it
// covers: the embedder's idle work runs in the host's rounds of events,
// sees the bytes counted and may cancel; a cancelled signing writes nothing.

#include <atomic>

#include "SigningFixture.h"
#include "host/document/FieldSigner.h"
#include "support/PdfBuilder.h"

using namespace hosttest;

namespace {

// A one-page document with a large unused stream, so that the copy is made
// on the writer's second thread and the handler reads many chunks.
std::string largePdf(std::size_t streamBytes) {
    testsupport::PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> >>");
    pdf.add("<< /Length " + std::to_string(streamBytes) + " >>\nstream\n" + std::string(streamBytes, 'x') +
            "\nendstream");
    return pdf.finish();
}

class SigningCancel : public SigningFixture {
protected:
    void TearDown() override {
        if (state_ != nullptr) state_->eventsWhileReading = false;
        if (host_) host_->setIdle({});
        SigningFixture::TearDown();
    }
    zv::host::FieldOutcome signFile(const fs::path& file) {
        zv::host::PdfDocument* document = host_->openDocument(file);
        zv::host::FieldRequest request;
        request.rect = std::array<double, 4>{50, 150, 250, 50};
        request.parameters->putDict("oEndUserSignCert")
            .putText("binary", Zarvena::text::utf8ToUtf16(certificateHex("ee-2012-256.cer")));
        zv::host::FieldOutcome outcome = zv::host::FieldSigner(*host_, host_->handler()).sign(*document, request);
        host_->closeDocument(document);
        return outcome;
    }
    static std::size_t filesIn(const fs::path& folder) {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

TEST_F(SigningCancel, CancelDuringTheReadWritesNothing) {
    const fs::path folder = scratch_ / "docs";
    fs::create_directories(folder);
    const fs::path file = folder / "large.pdf";
    writeFile(file, largePdf(8u << 20));
    const std::string before = readFile(file);
    state_->eventsWhileReading = true;

    zv::host::SigningProgress& progress = host_->signingProgress();
    int rounds = 0;
    std::uint64_t seenTotal = 0, seenDelivered = 0;
    host_->setIdle([&] {
        ++rounds;
        seenTotal = progress.total();
        seenDelivered = progress.delivered();
        if (seenDelivered >= (1u << 20)) progress.requestCancel();
    });
    const zv::host::FieldOutcome outcome = signFile(file);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.signedOk);
    EXPECT_TRUE(outcome.message.empty()) << Zarvena::text::utf16ToUtf8(outcome.message);
    EXPECT_EQ(readFile(file), before) << "the cancelled signing changed the document";
    EXPECT_EQ(filesIn(folder), 1u) << "the temporary copy was left behind";
    EXPECT_GT(rounds, 0) << "the idle work never ran";
    EXPECT_GE(seenTotal, before.size());
    EXPECT_LT(seenDelivered, seenTotal) << "the read was not cut short";

    // The next signing starts afresh and reads everything.
    host_->setIdle({});
    const zv::host::FieldOutcome again = signFile(file);
    EXPECT_TRUE(again.signedOk) << Zarvena::text::utf16ToUtf8(again.message);
    EXPECT_FALSE(again.cancelled);
    EXPECT_GT(progress.total(), 0u);
    EXPECT_EQ(progress.delivered(), progress.total());
    ASSERT_EQ(signatures(file).size(), 1u);
    EXPECT_TRUE(cmsVerifies(file, signatures(file)[0]));
}

TEST_F(SigningCancel, IdleWorkRunsOnceARoundAndNotWithinItself) {
    int rounds = 0;
    host_->setIdle([&] {
        ++rounds;
        host_->processEvents();  // the embedder's loop doing host work of its own
    });
    bool ran = false;
    host_->postEvent([&] { ran = true; });
    EXPECT_EQ(host_->processEvents(), 1u);
    EXPECT_TRUE(ran);
    EXPECT_EQ(rounds, 1);
    host_->setIdle({});
    host_->processEvents();
    EXPECT_EQ(rounds, 1);
}

}  // namespace
