#pragma once

#include <filesystem>
#include <optional>

#include "batch/DocumentOutcome.h"

namespace zv::batch {

// One document for a worker: the file the host opens and, when signing into
// a separate file, that file (the opened one is then only read).
struct DocumentTask {
    std::filesystem::path document;
    std::filesystem::path signedCopy;
};

// Computes documents' outcomes beside the engine, one document at a time,
// in its own PDF host (ProcessWorker: a second process). The engine reports
// what it answers in document order (DocumentPipeline).
class DocumentWorker {
public:
    virtual ~DocumentWorker() = default;

    // Hands one document over; false when the worker is gone (it is then
    // never used again).
    virtual bool send(const DocumentTask& task) = 0;
    // The outcome of the document handed over; nullopt when the worker died
    // or answered something else: it is ended, touches no file any more and
    // is never used again.
    virtual std::optional<DocumentOutcome> receive() = 0;
    // Forgets the document handed over: when this returns, the worker
    // touches none of its files any more (it is ended).
    virtual void abandon() = 0;
};

}  // namespace zv::batch
