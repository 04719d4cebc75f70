/*
 * Opens a library once under a mutex and resolves symbols from it, turning failures into
 * BindError.
 */
#include "common/LazyLibrary.h"

#include <dlfcn.h>

#include "common/LibraryLoader.h"

namespace zv::common {

void* LazyLibrary::handle() {
    std::lock_guard lock(mutex_);
    if (handle_ == nullptr) {
        handle_ = OnPreLoadLibrary(name_.c_str());
        // handle_ stays null, so the next use retries; dlerror can be null when no dlopen ran.
        if (handle_ == nullptr) {
            const char* reason = ::dlerror();
            throw BindError("cannot bind " + name_ + (reason != nullptr ? std::string(": ") + reason : std::string()));
        }
    }
    return handle_;
}

void* LazyLibrary::address(const char* symbol) {
    void* library = handle();
    void* found = ::dlsym(library, symbol);
    if (found == nullptr) throw BindError("cannot bind " + std::string(symbol) + " of " + name_);
    return found;
}

}  // namespace zv::common
