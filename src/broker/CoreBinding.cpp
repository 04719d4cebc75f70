/*
 * Resolves the core's entry point from a library held in a static and loaded once, and returns the
 * interface it gives; a failure to bind is logged and yields null.
 */
#include "broker/CoreBinding.h"

#include <string>

#include "common/InstallerIds.h"
#include "common/LazyLibrary.h"
#include "ipc/DebugLog.h"

namespace zv::broker {

core::IPdfCore* bindCore() {
    static common::LazyLibrary library{std::string(common::kCoreModule)};
    try {
        const auto getInterface = library.function<GetPdfCoreInterfaceFn>("GetPdfCoreInterface");
        return getInterface();
    } catch (const common::BindError& failure) {
        ipc::debugText(failure.what());
        return nullptr;
    }
}

}  // namespace zv::broker
