#pragma once

#include <cstdint>
#include <string>

namespace zv::batch {

// Progress of one batch, implemented by the front end. The engine calls it
// on the thread that runs the batch.
class BatchObserver {
public:
    virtual ~BatchObserver() = default;

    // The number of documents found, once, before the first document.
    virtual void OnStart(std::int32_t total) = 0;
    // The full path of this batch's log file.
    virtual void SetLogPath(const std::u16string& path) = 0;
    // A document is about to be handled: its bare file name, counted from 1.
    virtual void OnDocument(const std::u16string& fileName, std::int32_t index) = 0;
    // The outcome of the document last announced: 0 success, else the
    // failure's code. false asks the engine to start no further document.
    virtual bool OnResult(std::uint32_t code) = 0;
};

}  // namespace zv::batch
