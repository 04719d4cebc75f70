#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "batch/BatchLog.h"
#include "batch/BatchSettings.h"
#include "batch/FileCopy.h"
#include "batch/HostDocument.h"
#include "batch/PendingOutputs.h"
#include "batch/VerificationReportFile.h"

namespace zv::batch {

class DocumentWorker;
struct DocumentEntry;
struct DocumentOutcome;

// Signs or verifies every "*.pdf" document of one folder through the PDF
// host, sorts the documents into the success and error folders, writes the
// batch log and reports progress to the settings' observer.
//
// One engine serves one batch: PrepareSign then RunSign, or PrepareVerify
// then RunVerify, on one thread. Errors are raised as BatchError. The
// source documents are never modified: signing works on the copy in the
// output folder, verification only reads.
class BatchEngine {
public:
    explicit BatchEngine(HostDocumentFactory factory);
    BatchEngine(const BatchEngine&) = delete;
    BatchEngine& operator=(const BatchEngine&) = delete;

    // Stores the settings, opens the log, counts the documents (an empty
    // folder gets its log line) and announces the count and the log path.
    void PrepareSign(BatchSettings settings);
    // Answers 0, or the code that stopped the batch (without IgnoreErrors,
    // the first failure, a failure that stops every run such as a refused PIN,
    // ERROR_CANCELLED when a stop was requested); signedCount receives the
    // number of signed documents. A log that cannot be written raises
    // BatchLogWriteError. Outputs are written under temporary names and
    // take their final names in flushed groups (PendingOutputs); temporaries
    // of runs that are gone are removed first.
    std::uint32_t RunSign(std::int32_t& signedCount);

    // As PrepareSign; also creates the verification report beside the log.
    void PrepareVerify(BatchSettings settings);
    std::uint32_t RunVerify(std::int32_t& verifiedCount);

    // Asked before each document and after the last: true ends the run
    // with ERROR_CANCELLED once the document in hand is finished or rolled
    // back (InterruptSignals::requested in the front ends).
    void setStopRequest(std::function<bool()> requested) { stopRequested_ = std::move(requested); }
    // How outputs are grouped between flushes.
    void setOutputPolicy(PendingOutputs::Policy policy) { outputPolicy_ = policy; }
    // Documents from this size are signed into their output (prepareSigningCopy).
    void setSignIntoFrom(std::uint64_t bytes) { signIntoFrom_ = bytes; }
    // A worker that computes documents beside this process (DocumentPipeline);
    // the results are reported exactly as without it, in document order.
    // Not owned; null for none.
    void setWorker(DocumentWorker* worker) { worker_ = worker; }

    // The number of documents of a folder (0 for an empty folder text).
    static std::int32_t CountDocuments(const std::u16string& folder);

    const std::u16string& logPath() const { return log_.fullPath(); }
    // The verification report's path (empty before PrepareVerify).
    const std::filesystem::path& reportPath() const { return report_.path(); }
    std::int32_t documentCount() const { return documentCount_; }

private:
    void prepare(const std::u16string& inFolder, const char16_t* emptyLine);
    BatchObserver& observer() const;
    // Writes "[-] " + text.
    void logFailure(const std::u16string& text);
    // Ends the run: places the pending outputs, closes the log and answers
    // code, else the first output that could not be placed (without
    // IgnoreErrors).
    std::uint32_t finish(std::uint32_t code);
    // Places the pending outputs; a failure is logged under the document's
    // name. Answers the first failure's code without IgnoreErrors, else 0.
    std::uint32_t placeOutputs();
    bool stopRequested() const { return stopRequested_ && stopRequested_(); }
    std::uint32_t interrupted();
    // The line for a folder that could not take a file: "already contains"
    // when the name is taken, else "cannot be written" with the cause.
    static std::u16string folderFailure(const char16_t* open, const char16_t* hasFileClose,
                                        const std::u16string& folder, std::uint32_t code);
    // folderFailure, or the source's own line when it could not be read.
    static std::u16string copyFailure(const CopyFailure& failure, const char16_t* open, const char16_t* hasFileClose,
                                      const std::u16string& folder);
    // Names the entry to the observer and in the log; false for a folder,
    // which is named but neither counted nor processed.
    bool announce(const DocumentEntry& entry, std::int32_t& index);
    // After a document failed: its copy into the error folder (when there is
    // one), the failure lines, the observer told. The run's result when the
    // batch stops here; nullopt to go on with the next document.
    std::optional<std::uint32_t> documentFailed(const DocumentOutcome& outcome, const std::filesystem::path& source,
                                                const std::u16string& errorFolder, const char16_t* copyFailedOpen,
                                                const char16_t* copyFailedClose);
    // Starts the outputs of a run into `folder`, named in failures with the
    // given folder texts; an output that cannot be placed is taken off
    // successCount (when given).
    void startOutputs(const std::u16string& folder, const char16_t* open, const char16_t* hasFileClose,
                      std::int32_t* successCount);

    HostDocumentFactory factory_;
    BatchSettings settings_;
    BatchLog log_;
    VerificationReportFile report_;
    std::function<bool()> stopRequested_;
    PendingOutputs::Policy outputPolicy_;
    // Above this a copy costs a noticeable share of the hashing, and the
    // host's copy on its own thread (and its flush) pays for itself.
    std::uint64_t signIntoFrom_ = std::uint64_t{64} << 20;
    DocumentWorker* worker_ = nullptr;
    std::unique_ptr<PendingOutputs> pending_;
    std::u16string outputFolder_;
    const char16_t* outputOpen_ = u"";
    const char16_t* outputClose_ = u"";
    std::int32_t* successCount_ = nullptr;
    std::int32_t documentCount_ = 0;
    bool prepared_ = false;
};

}  // namespace zv::batch
