#pragma once

#include <utility>

#include "zvlib/BoundaryGuard.h"

namespace zv::host {

// Table functions are called from plug-ins: no exception may cross into
// them. A failure answers the function's failure value.
template <typename R, typename Fn>
R guarded(R failure, Fn&& fn) noexcept {
    return zv::guardOr<R>(failure, std::forward<Fn>(fn));
}

}  // namespace zv::host
