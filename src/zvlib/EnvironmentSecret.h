#pragma once

#include <string>

#include "zvlib/Export.h"

namespace zv {

// Takes a secret out of the process's environment: whether `name` was set,
// with its value in `value`; overwrites the bytes of every
// "name=value" entry where they lie and unsets the variable. Unsetting alone
// leaves the text in the environment block the process started with, which
// other processes of the user read in /proc/PID/environ for the whole run.
// Not safe while another thread reads the environment.
ZV_EXPORT bool takeEnvironmentSecret(const char* name, std::string& value);

}  // namespace zv
