#pragma once

#include <iosfwd>
#include <string>

#include "batch/BatchObserver.h"

namespace zv::batch {

// The console program's progress report (UTF-8 text on `out`):
//
//   OnStart      "\nTotal documents: N\n"
//   OnDocument   "\nDocument: I NAME ... "   (the outcome completes the line)
//   OnResult     " OK\n" for 0, else " Failed\n"; always answers true
//
// The log path is kept, never printed.
class ConsoleObserver : public BatchObserver {
public:
    explicit ConsoleObserver(std::ostream& out) : out_(out) {}

    void OnStart(std::int32_t total) override;
    void SetLogPath(const std::u16string& path) override { logPath_ = path; }
    void OnDocument(const std::u16string& fileName, std::int32_t index) override;
    bool OnResult(std::uint32_t code) override;

    std::int32_t total() const { return total_; }
    const std::u16string& logPath() const { return logPath_; }

private:
    std::ostream& out_;
    std::int32_t total_ = 0;
    std::u16string logPath_;
};

}  // namespace zv::batch
