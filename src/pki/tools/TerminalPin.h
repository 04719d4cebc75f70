#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace zv::pki {

// Asks for a new PIN on the terminal of standard input, twice, without echo;
// the questions go to `prompt`. The terminal's settings come back on every
// way out, an interrupting signal included (which then takes its earlier
// action). nullopt when input ends or the user interrupts it. Throws
// std::runtime_error when the two entries differ or the PIN is empty.
class TerminalPin {
public:
    // Whether standard input is a terminal to ask on.
    static bool available();
    static std::optional<std::string> askNew(std::ostream& prompt);
};

}  // namespace zv::pki
