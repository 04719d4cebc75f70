/*
 * Caps results at 125: for example 80 stays 80, while 1168 becomes 125.
 */
#include "util/ExitStatus.h"

namespace zv::util {

int exitStatus(std::uint32_t result) {
    if (result < kLargeFailureStatus) return static_cast<int>(result);
    return kLargeFailureStatus;
}

}  // namespace zv::util
