/*
 * Supplies the function tables the host offers by default, each by name with the highest version
 * it grants. HostOptions starts from this list, and tests change it to play other hosts.
 */
#include "host/plugins/HostOptions.h"

namespace zv::host {

std::vector<TableOffer> HostOptions::defaultTables() {
    return {
        {"AcroSupport", 0x80000},  {"Core", 0x50000},        {"Cos", 0x60000},       {"PDModel", 0x60000},
        {"PDFEditWrite", 0x60000}, {"PDFEditRead", 0x60000}, {"PDSysFont", 0x40000}, {"PagePDEContent", 0x60000},
        {"AcroView", 0x60000},     {"PDSWrite", 0x60000},    {"PDSRead", 0x60000},   {"Win", 0x50000},
        {"ASExtra", 0x60000},      {"PDMetadata", 0x60000},  {"PubSecHFT", 1},       {"DigSigHFT", 1},
        {"Forms", 0x10002},        {"SandboxHFT", 0x10000},
    };
}

}  // namespace zv::host
