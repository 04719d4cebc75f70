#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contracts/HostTables.h"
#include "host/plugins/HostOptions.h"

namespace zv::host {

// The function tables the host offers, filled once, and the grant rule:
// a request for a table at a version at or below the offered one is granted.
class TableSet {
public:
    explicit TableSet(const HostOptions& options);

    const void* grant(const char* name, std::uint32_t version) const;
    // The version of a table given out, or -1.
    std::int32_t versionOf(const void* table) const;
    const ZvCoreTable* core() const { return &core_; }

private:
    struct Entry {
        std::string name;
        ZvTableHeader* header;
        bool offered;
    };
    void offer(const HostOptions& options, ZvTableHeader& header, const char* name, std::uint32_t size);

    ZvCoreTable core_{};
    ZvSupportTable support_{};
    ZvViewTable view_{};
    ZvWinTable win_{};
    ZvCosTable cos_{};
    ZvModelTable model_{};
    ZvDictTable dict_{};
    ZvPubSecTable pubsec_{};
    ZvDigSigTable digsig_{};
    ZvFormsTable forms_{};
    ZvSandboxTable sandbox_{};
    ZvEmptyTable empty_[7]{};
    std::vector<Entry> entries_;
    bool reportsVersions_;
};

// Fill the function pointers of each table (one file per group).
void fillCoreTable(ZvCoreTable& table);
void fillSupportTable(ZvSupportTable& table);
void fillViewTable(ZvViewTable& table);
void fillWinTable(ZvWinTable& table);
void fillCosTable(ZvCosTable& table);
void fillModelTable(ZvModelTable& table);
void fillDictTable(ZvDictTable& table);
void fillPubSecTable(ZvPubSecTable& table);
void fillDigSigTable(ZvDigSigTable& table);
void fillFormsTable(ZvFormsTable& table);
void fillSandboxTable(ZvSandboxTable& table);

}  // namespace zv::host
