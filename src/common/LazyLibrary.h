#pragma once

#include <mutex>
#include <string>

#include "common/BindError.h"

namespace zv::common {

// A product library bound at its first use through OnPreLoadLibrary, and
// kept for the life of the process. A failed binding raises BindError at
// the point of use and is tried again at the next use.
class LazyLibrary {
public:
    explicit LazyLibrary(std::string moduleName) : name_(std::move(moduleName)) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    const std::string& name() const { return name_; }

    // The library's dlopen handle; BindError when it cannot be found.
    void* handle();

    // An exported symbol's address; BindError when the library or the
    // symbol is missing.
    void* address(const char* symbol);

    template <typename Fn>
    Fn function(const char* symbol) {
        return reinterpret_cast<Fn>(address(symbol));
    }

private:
    std::string name_;
    std::mutex mutex_;
    void* handle_ = nullptr;
};

}  // namespace zv::common
