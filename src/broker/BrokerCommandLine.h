#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv::broker {

// What the host's sandbox tells the broker on its command line:
//   ... --ipc=<channel> --proc=<host process id>
struct BrokerCommandLine {
    std::u16string channel;
    std::int32_t hostProcessId = 0;
};

// Reads the whole command line (program path included). The channel starts
// after " --ipc=" and ends where the first " --proc=" after it begins, so a
// blank inside the name stays part of it. The process id is read as a
// signed decimal number: leading blanks skipped, reading stops at the first
// non-digit (no digits give 0). nullopt when either marker is missing.
std::optional<BrokerCommandLine> parseBrokerCommandLine(std::u16string_view commandLine);

// The process's arguments as one command line: UTF-8 arguments joined with
// single blanks.
std::u16string joinCommandLine(int argc, const char* const* argv);

}  // namespace zv::broker
