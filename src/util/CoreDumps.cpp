#include "util/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace zv::util {

// Sets the core file limit to zero and clears the dumpable flag, and answers true only if both
// system calls succeeded.
bool disableCoreDumps() {
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool hidden = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && hidden;
}

}  // namespace zv::util
