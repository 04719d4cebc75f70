/*
 * Binds the core library once per process through a function-local static, then asks its export
 * for the interface on every call.
 */
#include "ZarvenaPDF/CoreBinding.h"

#include <string>

#include "common/InstallerIds.h"
#include "common/LazyLibrary.h"

namespace zv::plugin {

zv::core::IPdfCore* bindCore() {
    static zv::common::LazyLibrary library{std::string(zv::common::kCoreModule)};
    const auto getInterface = library.function<GetPdfCoreInterfaceFn>("GetPdfCoreInterface");
    zv::core::IPdfCore* core = getInterface();
    if (core == nullptr) throw zv::common::BindError("GetPdfCoreInterface answered no core");
    return core;
}

}  // namespace zv::plugin
