#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/HostLanguage.h"
#include "zvlib/Export.h"

namespace zv::host {

// One function table the host offers: granted for requests at this version
// or below.
struct TableOffer {
    std::string name;
    std::uint32_t version = 0;
};

// Who the host says it is and what it offers. Tests play every product,
// version and table set a plug-in distinguishes by changing these.
struct ZV_EXPORT HostOptions {
    std::string product = "Exchange-Pro";
    std::int16_t majorVersion = 20;
    std::int16_t minorVersion = 0;
    std::int32_t track = 20;  // release track: the first two digits of the extended version number
    std::uint32_t handshakeVersion = 0x20000;
    // Protected mode: the plug-ins get no write access to the current user's
    // settings hive, and the sandbox table starts brokers.
    bool protectedMode = false;
    // Every *.so in it is loaded; empty: $ZVPDF_PLUGIN_DIR, else plug_ins/
    // beside the host library.
    std::filesystem::path pluginFolder;
    std::vector<TableOffer> tables = defaultTables();
    // An older host grants tables but cannot report their versions.
    bool reportsTableVersions = true;
    bool hasAboutMenu = true;
    // The user's signature appearances, listed to the handler.
    std::vector<std::u16string> appearanceNames;
    // Folder of the broker program; empty: the host's own bin/ folder or PATH.
    std::filesystem::path brokerFolder;
    // Alerts are also written to stderr (the command-line tool).
    bool echoAlerts = false;
    // Each signed file is flushed to disk before it replaces its document.
    // A batch saving thousands of files turns this off and has them all
    // flushed at once by Host::flushSaves().
    bool flushEachSave = true;
    // Signatures are appended to the documents in place (cut off again on
    // failure) instead of a signed copy replacing each: for callers that
    // sign copies of their own, like the batch tools.
    bool signInPlace = false;
    // The language of the host's own messages.
    HostLanguage language = HostLanguage::English;
    // The native window (an X11 window id) that owns the plug-ins' dialogs
    // for an open document; 0: none. The signature handler shows its
    // certificate choice only over a document's window.
    std::uintptr_t window = 0;

    static std::vector<TableOffer> defaultTables();
};

}  // namespace zv::host
