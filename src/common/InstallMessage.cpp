/*
 * Keeps one mutex-guarded, process-wide sink for the not-installed message and sends
 * showInstallMessage through it.
 */
#include "common/InstallMessage.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "common/InstallerIds.h"

namespace zv::common {
namespace {

void toStderr(std::string_view caption, std::string_view text) {
    std::string line(caption);
    line += ": ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

struct SinkHolder {
    std::mutex mutex;
    InstallMessageSink sink = toStderr;
};

SinkHolder& holder() {
    static SinkHolder instance;
    return instance;
}

}  // namespace

InstallMessageSink setInstallMessageSink(InstallMessageSink sink) {
    SinkHolder& h = holder();
    std::lock_guard lock(h.mutex);
    // A null sink brings back the stderr writer, so the held sink is never empty when it is
    // called.
    return std::exchange(h.sink, sink ? std::move(sink) : InstallMessageSink(toStderr));
}

void showInstallMessage() {
    InstallMessageSink sink;
    {
        SinkHolder& h = holder();
        std::lock_guard lock(h.mutex);
        // The sink is copied under the lock and called after the lock is released, so a sink may
        // replace the sink without deadlocking.
        sink = h.sink;
    }
    sink(kMessageCaption, kMessageText);
}

}  // namespace zv::common
