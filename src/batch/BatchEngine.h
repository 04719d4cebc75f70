#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "batch/BatchLog.h"
#include "batch/BatchSettings.h"
#include "batch/HostDocument.h"

namespace zv::batch {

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
    // the first failure); signedCount receives the number of signed
    // documents. A log that cannot be written raises BatchLogWriteError.
    std::uint32_t RunSign(std::int32_t& signedCount);

    void PrepareVerify(BatchSettings settings);
    std::uint32_t RunVerify(std::int32_t& verifiedCount);

    // The number of documents of a folder (0 for an empty folder text).
    static std::int32_t CountDocuments(const std::u16string& folder);

    const std::u16string& logPath() const { return log_.fullPath(); }
    std::int32_t documentCount() const { return documentCount_; }

private:
    void prepare(const std::u16string& inFolder, const char16_t* emptyLine);
    BatchObserver& observer() const;
    // Writes "[-] " + text.
    void logFailure(const std::u16string& text);
    // Ends the run: closes the log and answers code.
    std::uint32_t finish(std::uint32_t code);
    // Names the entry to the observer and in the log; false for a folder,
    // which is named but neither counted nor processed.
    bool announce(const DocumentEntry& entry, std::int32_t& index);
    // After a document failed: its copy into the error folder (when there is
    // one), the failure lines, the observer told. The run's result when the
    // batch stops here; nullopt to go on with the next document.
    std::optional<std::uint32_t> documentFailed(const DocumentOutcome& outcome, const std::filesystem::path& source,
                                                const std::u16string& errorFolder, const char16_t* copyFailedOpen,
                                                const char16_t* copyFailedClose);

    HostDocumentFactory factory_;
    BatchSettings settings_;
    BatchLog log_;
    std::int32_t documentCount_ = 0;
    bool prepared_ = false;
};

}  // namespace zv::batch
