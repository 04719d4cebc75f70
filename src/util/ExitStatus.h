#pragma once

#include <cstdint>

namespace zv::util {

// The process exit status for a 32-bit result (exit statuses carry 8 bits):
//   0          success, and nothing else
//   1 .. 124   the result itself (the statuses 1, 2, 3 of the program and
//              every Win32 error number that fits, such as 5, 80, 110)
//   125        any other failure: a larger Win32 error (1168, ...) or an
//              HRESULT; --errorcode prints the full code
// 126 and above are left to the shell (not executable, not found, signals).
int exitStatus(std::uint32_t result);

inline constexpr int kLargeFailureStatus = 125;

}  // namespace zv::util
