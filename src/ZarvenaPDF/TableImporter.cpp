/*
 * Imports the host's function tables into the shared table set. The support table comes first, and
 * its version decides how request asks for every later table. The setup tables go through request
 * in a fixed order, while the handler and sandbox tables are imported at one exact version each
 * and take the host's reported version when it has one.
 */
#include "ZarvenaPDF/TableImporter.h"

namespace zv::plugin {
namespace {

struct Required {
    const char* name;
    std::uint32_t minimum;
};

// Each setup table with the lowest version accepted; importSetupTables asks for them in this order
// and stops at the first refusal.
constexpr Required kSetupTables[] = {
    {"Core", 0x50000},           {"Cos", 0x60000},         {"PDModel", 0x60000},
    {"PDFEditWrite", 0x60000},   {"PDFEditRead", 0x60000}, {"PDSysFont", 0x40000},
    {"PagePDEContent", 0x60000}, {"AcroView", 0x60000},    {"PDSWrite", 0x60000},
    {"PDSRead", 0x60000},        {"Win", 0x50000},         {"ASExtra", 0x60000},
    {"PDMetadata", 0x60000},
};

// Older hosts offer their tables only at these versions.
constexpr std::uint32_t kFallbackVersions[] = {0x50001, 0x50000, 0x40005, 0x40000, 0x20003, 0x20002, 0x20001};

}  // namespace

bool TableImporter::request(const char* name, std::uint32_t minimum) {
    // From support version 0x60000 on, the host is asked at the minimum itself and reports the
    // version it granted. A table whose version reads -1 is not stored, and the fallback list is
    // tried instead.
    if (supportVersion_ >= 0x60000) {
        if (const void* table = host_.importTable(name, minimum)) {
            const std::int32_t granted = host_.tableVersion(table);
            if (granted != -1) {
                tables_.put(name, granted, table);
                return true;
            }
        }
    }
    for (std::uint32_t version : kFallbackVersions) {
        // The list falls in order, so once an entry drops below the minimum none after it can
        // qualify: with minimum 0x50000 only 0x50001 and 0x50000 are tried.
        if (version < minimum) break;
        if (const void* table = host_.importTable(name, version)) {
            tables_.put(name, static_cast<std::int32_t>(version), table);
            return true;
        }
    }
    return false;
}

bool TableImporter::importSetupTables() {
    // This first probe only sets supportVersion_, so that request can take the new-host path for
    // AcroSupport itself; the version actually granted then replaces it.
    if (const void* support = host_.importTable("AcroSupport", 0x60000)) supportVersion_ = host_.tableVersion(support);
    if (!request("AcroSupport", 0x80000)) return false;
    supportVersion_ = tables_.version("AcroSupport");
    for (const Required& table : kSetupTables)
        if (!request(table.name, table.minimum)) return false;
    return true;
}

bool TableImporter::importExact(const char* name, std::uint32_t version) {
    const void* table = host_.importTable(name, version);
    if (table == nullptr) return false;
    const std::int32_t reported = host_.tableVersion(table);
    // A table that reports -1 is stored under the version that was asked for.
    tables_.put(name, reported != -1 ? reported : static_cast<std::int32_t>(version), table);
    return true;
}

bool TableImporter::importHandlerTables() {
    return importExact("PubSecHFT", 1) && importExact("DigSigHFT", 1) && importExact("Forms", 0x10002);
}

bool TableImporter::importSandboxTable() { return importExact("SandboxHFT", 0x10000); }

}  // namespace zv::plugin
