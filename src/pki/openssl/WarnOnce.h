#pragma once

#include <string>

namespace zv::pki {

// Writes "zvpki: <text>" to stderr the first time `key` is seen in this
// process; later calls with the same key are silent. Thread-safe.
void warnOnce(const std::string& key, const std::string& text);

}  // namespace zv::pki
