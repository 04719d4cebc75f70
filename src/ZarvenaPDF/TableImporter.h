#pragma once

#include <cstdint>

#include "ZarvenaPDF/HostTableSet.h"
#include "ZarvenaPDF/IHostApi.h"

namespace zv::plugin {

// Imports the host's function tables by name and minimum version into a
// HostTableSet, with the host's version rules.
class TableImporter {
public:
    TableImporter(IHostApi& host, HostTableSet& tables) : host_(host), tables_(tables) {}

    // The support table, then every table the plug-in needs from setup on.
    // False as soon as one is not granted.
    bool importSetupTables();

    // "PubSecHFT", "DigSigHFT" and "Forms"; false when one is missing.
    bool importHandlerTables();

    // "SandboxHFT" at 0x10000.
    bool importSandboxTable();

    // One table by the request rule: at the minimum version when the
    // support table reports 0x60000 or newer, else (or when that fails) down
    // a fixed list of older versions that stops below the minimum.
    bool request(const char* name, std::uint32_t minimum);

    std::int32_t supportVersion() const { return supportVersion_; }

private:
    bool importExact(const char* name, std::uint32_t version);

    IHostApi& host_;
    HostTableSet& tables_;
    std::int32_t supportVersion_ = -1;
};

}  // namespace zv::plugin
