/*
 * Holds one error code per thread; a thread reads 0 until it sets one.
 */
#include "zvlib/LastError.h"

namespace Zarvena {
namespace {
thread_local std::uint32_t t_lastError = 0;
}

std::uint32_t getLastError() { return t_lastError; }
void setLastError(std::uint32_t code) { t_lastError = code; }

}  // namespace Zarvena
