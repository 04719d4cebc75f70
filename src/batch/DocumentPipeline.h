#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "batch/DocumentFolder.h"
#include "batch/DocumentOutcome.h"
#include "batch/DocumentWorker.h"
#include "batch/FileCopy.h"

namespace zv::batch {

// One document of a run as computed, before it is reported.
struct DocumentJob {
    std::size_t entry = 0;            // its index among the folder's entries
    CopyFailure copyError;            // signing: its temporary could not be made; nothing computed
    std::filesystem::path temporary;  // signing: the output being made
    bool signInto = false;            // signing: the host writes the signed copy into `temporary`
    DocumentOutcome outcome;
};

// Computes the documents of a run in order, in this process and, when a
// worker is given, in the worker too: while the worker has one document this
// process computes the next, and the engine takes them one by one in
// document order (take) to report them. A document computed ahead of the
// one being reported is only a temporary output: when the run stops, the
// pipeline's end removes it as if it had never been started.
//
// The worker takes documents only once one computed here has opened it
// (Steps::opensWorker, e.g. a signature made: a refused PIN is never tried
// twice). A worker that fails is never used again: the document it had is
// computed here from the start, on a fresh temporary.
class DocumentPipeline {
public:
    struct Steps {
        // Makes the job's temporary, or sets its copyError.
        std::function<void(DocumentJob&)> prepare;
        // The job as a worker's task.
        std::function<DocumentTask(const DocumentJob&)> task;
        // Computes the job in this process.
        std::function<DocumentOutcome(const DocumentJob&)> compute;
        // Whether an outcome computed here lets the worker take documents.
        std::function<bool(const DocumentOutcome&)> opensWorker;
    };

    // `worker` may be null; it must outlive the pipeline.
    DocumentPipeline(const std::vector<DocumentEntry>& entries, Steps steps, DocumentWorker* worker);
    // Discards what was computed ahead (discard).
    ~DocumentPipeline();
    DocumentPipeline(const DocumentPipeline&) = delete;
    DocumentPipeline& operator=(const DocumentPipeline&) = delete;

    // The job of the entry `entry`, which must be the next document (not a
    // directory) in order. The caller owns its temporary from here on.
    DocumentJob take(std::size_t entry);
    // Drops every document computed or in the worker ahead of the last one
    // taken: the worker is abandoned, the temporaries removed.
    void discard();

private:
    DocumentJob prepared(std::size_t document) const;
    void computeHere(DocumentJob& job);
    // Starts the document ahead in the worker when it is open; false when
    // it cannot take it.
    bool sendAhead(std::size_t document);
    DocumentJob received();
    bool workerUsable() const { return worker_ != nullptr && workerOpen_ && !workerLost_; }
    void loseWorker();

    std::vector<std::size_t> documents_;  // the entries that are documents
    Steps steps_;
    DocumentWorker* worker_;
    std::size_t next_ = 0;              // the next document to take
    std::optional<DocumentJob> sent_;   // in the worker: always document next_
    std::optional<DocumentJob> ready_;  // computed here ahead: next_, or next_ + 1 beside sent_
    bool workerOpen_ = false;
    bool workerLost_ = false;
};

}  // namespace zv::batch
