#pragma once

namespace zv::util {

// Keeps secrets (the PIN, the opened key) out of core files for the rest of
// the process: no core file, and the process marked not dumpable, which also
// closes its memory and environment in /proc to other processes of the user.
// Best effort: a refusal of the system is ignored. Answers whether both
// steps took.
bool disableCoreDumps();

}  // namespace zv::util
