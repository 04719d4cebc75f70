#include "ipc/DebugLog.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zv::ipc {

void logText(std::string_view text) {
    // One write per line, so lines of two threads do not interleave.
    std::string line = program_invocation_short_name;
    line += ": ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void debugText(std::string_view text) {
    if (std::getenv("ZVPDF_DEBUG") != nullptr) logText(text);
}

}  // namespace zv::ipc
