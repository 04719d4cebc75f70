/*
 * Implements BatchObserver for tests by turning each start, document and result call into a short
 * text in events, so a test can compare the whole sequence; the log path is kept apart in logPath.
 * The value OnResult returns lets a test answer false at one chosen result.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "batch/BatchObserver.h"
#include "zvlib/TextCodec.h"

namespace batchtest {

// Records the observer calls as short texts; answers false to the
// OnResult call number stopAt (from 1; 0: never).
class RecordingObserver : public zv::batch::BatchObserver {
public:
    std::vector<std::string> events;
    std::u16string logPath;
    int stopAt = 0;

    void OnStart(std::int32_t total) override { events.push_back("start " + std::to_string(total)); }
    void SetLogPath(const std::u16string& path) override { logPath = path; }
    void OnDocument(const std::u16string& name, std::int32_t index) override {
        events.push_back("doc " + std::to_string(index) + " " + Zarvena::text::utf16ToUtf8(name));
    }
    bool OnResult(std::uint32_t code) override {
        char text[32];
        // %X writes the code in upper-case hex without padding, so a code of 0x80 is recorded as
        // "result 0x80".
        std::snprintf(text, sizeof text, "result 0x%X", static_cast<unsigned>(code));
        events.push_back(text);
        // The count is raised before the comparison, so stopAt 2 answers true, false, then true
        // again, and stopAt 0 never matches because the first call already counts 1.
        return ++results_ != stopAt;
    }

private:
    int results_ = 0;
};

}  // namespace batchtest
