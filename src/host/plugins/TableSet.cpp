/*
 * Builds every function table the host can hand out, fills its function pointers, and registers
 * each under a name with its byte size and the version the HostOptions offer for that name. grant
 * looks a table up by name and returns its header only when the table was offered at a version at
 * or above the one requested. versionOf maps a pointer that grant returned back to that version.
 * Entries hold pointers into this object's own tables, so they stay valid only while the object
 * stays where it was built.
 */
#include "host/plugins/TableSet.h"

#include <cstring>

namespace zv::host {

TableSet::TableSet(const HostOptions& options) : reportsVersions_(options.reportsTableVersions) {
    fillCoreTable(core_);
    fillSupportTable(support_);
    fillViewTable(view_);
    fillWinTable(win_);
    fillCosTable(cos_);
    fillModelTable(model_);
    fillDictTable(dict_);
    fillPubSecTable(pubsec_);
    fillDigSigTable(digsig_);
    fillFormsTable(forms_);
    fillSandboxTable(sandbox_);
    offer(options, core_.header, "Core", sizeof core_);
    offer(options, support_.header, "AcroSupport", sizeof support_);
    offer(options, view_.header, "AcroView", sizeof view_);
    offer(options, win_.header, "Win", sizeof win_);
    offer(options, cos_.header, "Cos", sizeof cos_);
    offer(options, model_.header, "PDModel", sizeof model_);
    offer(options, dict_.header, "ASExtra", sizeof dict_);
    offer(options, pubsec_.header, "PubSecHFT", sizeof pubsec_);
    offer(options, digsig_.header, "DigSigHFT", sizeof digsig_);
    offer(options, forms_.header, "Forms", sizeof forms_);
    offer(options, sandbox_.header, "SandboxHFT", sizeof sandbox_);
    // These seven tables carry only a header, with no functions behind it, but are granted like
    // the others when offered.
    const char* emptyNames[] = {"PDFEditWrite", "PDFEditRead", "PDSysFont", "PagePDEContent",
                                "PDSWrite",     "PDSRead",     "PDMetadata"};
    for (std::size_t i = 0; i < 7; ++i) offer(options, empty_[i].header, emptyNames[i], sizeof empty_[i]);
}

// A name not listed in the options keeps version 0 and is never granted. If a name is listed more
// than once, the last match sets the version.
void TableSet::offer(const HostOptions& options, ZvTableHeader& header, const char* name, std::uint32_t size) {
    header.name = name;
    header.size = size;
    header.version = 0;
    bool offered = false;
    for (const TableOffer& o : options.tables) {
        if (o.name == name) {
            header.version = o.version;
            offered = true;
        }
    }
    entries_.push_back({name, &header, offered});
}

// A table offered at version 3 is granted for requests of 0 to 3 and refused for 4. The returned
// pointer is the header's address, which versionOf relies on.
const void* TableSet::grant(const char* name, std::uint32_t version) const {
    if (name == nullptr) return nullptr;
    for (const Entry& e : entries_)
        if (e.offered && e.name == name && version <= e.header->version) return e.header;
    return nullptr;
}

// Matches by pointer identity, so only pointers obtained from grant find their version.
std::int32_t TableSet::versionOf(const void* table) const {
    if (!reportsVersions_ || table == nullptr) return -1;
    for (const Entry& e : entries_)
        if (e.offered && e.header == table) return static_cast<std::int32_t>(e.header->version);
    return -1;
}

}  // namespace zv::host
