#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "zvlib/Export.h"

namespace zv {

// Asks for a PIN on a terminal without echoing it. The terminal's settings
// come back on every path out: a return, an exception, and the signals that
// end or stop a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP), which
// then take the action they had before. A stopped prompt (SIGTSTP) asks
// again, still without echo, when the program continues.
class ZV_EXPORT TerminalPin {
public:
    // The longest PIN read; the rest of a longer line is dropped.
    static constexpr std::size_t kMaxLength = 1024;

    // Whether fd is a terminal the PIN can be read from.
    static bool available(int fd);

    // Writes `question` to `prompt`, reads one line from the terminal `fd`
    // with echo off and answers it without its line end; nullopt when the
    // input ended, or a signal caught by someone else cut the prompt short.
    // The caller wipes the answer after use.
    static std::optional<std::string> read(int fd, std::ostream& prompt, const std::string& question);
};

}  // namespace zv
