#pragma once

#include <cstddef>

namespace zv::testsvc {

// Bounds on one request: anything larger is refused before it is buffered.
struct HttpLimits {
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxHeaders = 64;
    std::size_t maxBodyBytes = 1024 * 1024;
};

}  // namespace zv::testsvc
