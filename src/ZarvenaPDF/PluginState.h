#pragma once

#include <cstdint>
#include <string>

#include "ZarvenaPDF/HostTableSet.h"
#include "ZarvenaPDF/IHostApi.h"
#include "contracts/PdfCore.h"

namespace zv::plugin {

// The plug-in's one record per process, filled during load and init and
// kept until unload. Tests make their own over a host double.
struct PluginState {
    IHostApi* host = nullptr;
    HostTableSet tables;
    std::string product;  // the host's "Product"
    std::int16_t majorVersion = 0;
    std::int32_t track = 0;  // release track for major 15 and later, else 0
    bool sandboxed = false;
    zv::core::IPdfCore* core = nullptr;  // the core, or after a sandboxed init the broker's proxy
    std::int32_t language = 0;           // 0 English, 1 Russian: the catalogue column of every text
    ZvAtom handlerName = ZV_NULL_ATOM;
    bool initMarker = false;  // handler registration started; unload tears it down

    IHostApi& hostApi() const { return *host; }
};

// The host runs plug-ins in a sandbox for these products and versions.
bool protectedModeRule(const std::string& product, std::int16_t majorVersion);

}  // namespace zv::plugin
