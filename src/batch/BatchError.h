#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "zvlib/Error.h"

namespace zv::batch {

// An error code raised by the batch engine, its log or its host automation:
// a Win32 error number or an HRESULT (zvlib/WinError.h). The front ends turn
// it into their reports and exit statuses; the engine turns it into a log
// line when it ends one document.
class BatchError : public zv::Error {
public:
    explicit BatchError(std::uint32_t code, const std::string& what = "batch error", std::string subject = {})
        : zv::Error(code, what), subject_(std::move(subject)) {}
    // What the failure is about (a folder, UTF-8) when the code's own
    // description does not name it; empty otherwise.
    const std::string& subject() const noexcept { return subject_; }

private:
    std::string subject_;
};

// A failure that no further document could escape (no signature handler
// loaded): it ends the run at once, with or without "skip errors". Its
// text is the document's log line.
class BatchStopError : public BatchError {
public:
    BatchStopError(std::uint32_t code, std::u16string logText, const std::string& what)
        : BatchError(code, what), logText_(std::move(logText)) {}
    const std::u16string& logText() const noexcept { return logText_; }

private:
    std::u16string logText_;
};

}  // namespace zv::batch
