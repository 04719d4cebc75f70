#pragma once

namespace zv::host {

// Table functions are called from plug-ins: no exception may cross into
// them. A failure answers the function's failure value.
template <typename R, typename Fn>
R guarded(R failure, Fn&& fn) noexcept {
    try {
        return fn();
    } catch (...) {
        return failure;
    }
}

}  // namespace zv::host
