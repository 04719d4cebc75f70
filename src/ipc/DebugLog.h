#pragma once

#include <string_view>

namespace zv::ipc {

// A short debug text on stderr, prefixed with the program's name, written
// only when ZVPDF_DEBUG is set. Never meant for the user.
void debugText(std::string_view text);

// The same form, always written: events an administrator must be able to
// see, such as a refused connection.
void logText(std::string_view text);

}  // namespace zv::ipc
