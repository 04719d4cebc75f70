#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv::util {

class Console;

// zvpdfutil [global options] sign|s|verify|v [command options]
//
// Parses the global options and the command's, answers help and version,
// checks that the PDF host is installed, runs the command with the batch
// engine and answers the 32-bit result: 0 success (help and version too),
// 1 host missing, options wrong, no or unknown command, or an unexpected
// failure; otherwise the code that ended the run. ExitStatus.h turns it
// into the process status.
class UtilProgram {
public:
    explicit UtilProgram(Console& console) : console_(console) {}

    // arguments: argv without argv[0].
    std::uint32_t run(const std::vector<std::string>& arguments);

private:
    Console& console_;
};

}  // namespace zv::util
