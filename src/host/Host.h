#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "contracts/HostTables.h"
#include "host/automation/FormScriptContext.h"
#include "host/document/SigningProgress.h"
#include "host/plugins/AtomTable.h"
#include "host/plugins/HostOptions.h"
#include "host/plugins/MenuBar.h"
#include "zvlib/Export.h"

namespace zv::host {

class PdfDocument;
class PluginModule;
class TableSet;

struct Alert {
    std::u16string title;
    std::u16string text;
    std::int32_t iconKind = 0;
};

struct PluginStatus {
    std::filesystem::path path;
    bool initialised = false;
    std::string failure;  // empty while the plug-in runs
};

// The PDF host: loads the plug-ins of its plug-in folder, offers them its
// function tables, keeps the registered signature handlers, the open
// documents, menus, alerts and the form-script context.
//
// One host per process at a time: the tables are plain C functions that
// reach the host through Host::current(), as plug-ins reach their host.
class ZV_EXPORT Host {
public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The live host; null when none.
    static Host* current();

    const HostOptions& options() const { return options_; }
    std::filesystem::path pluginFolder() const;

    // Loads every *.so of the plug-in folder: handshake and setup for each,
    // then import-and-register for each, then init for each.
    void loadPlugins();
    std::vector<PluginStatus> plugins() const;

    AtomTable& atoms() { return atoms_; }
    MenuBar& menus() { return menus_; }
    FormScriptContext& scripts() { return scripts_; }
    std::vector<Alert>& alerts() { return alerts_; }
    const TableSet& tables() const { return *tables_; }
    void alert(std::u16string title, std::u16string text, std::int32_t iconKind);

    // Signature handlers.
    bool registerHandler(ZvExtension owner, ZvHandlerRecord* record);
    bool unregisterHandler(ZvHandlerRecord* record);
    // The handler registered under that name (its "DigSigHandlerName"), or
    // the first one for an empty name; null when none.
    ZvHandlerRecord* handler(const std::string& name = {}) const;
    std::string handlerName(ZvHandlerRecord* record) const;

    // Documents; the last one opened is the active one.
    PdfDocument* openDocument(const std::filesystem::path& path);
    void closeDocument(PdfDocument* document);
    PdfDocument* activeDocument() const;
    bool isOpen(const ZvDoc* document) const;

    // Sandbox: brokers started for plug-ins.
    bool canStartBroker() const;
    // A pidfd of the started broker, or -1; fills the channel name.
    int startBroker(const std::u16string& fileName, std::u16string& channel);
    std::filesystem::path brokerProgram(const std::u16string& fileName) const;

    // Callbacks made for plug-ins (their owners, for diagnostics).
    void noteCallback(ZvCallback callback, ZvExtension owner) { callbacks_[callback] = owner; }
    void forgetCallback(ZvCallback callback) { callbacks_.erase(callback); }

    std::string extendedVersionText() const;

    // Saves made without their own flush (HostOptions::flushEachSave off):
    // their folders' file systems are flushed by flushSaves(), which answers
    // 0 or the first failure's Windows code. The host's end flushes too.
    void noteUnflushedSave(const std::filesystem::path& folder);
    std::uint32_t flushSaves();

    // The host's event queue. Events may be posted from any thread; they run
    // on the host's thread when it processes its events, which a plug-in
    // that waits for a worker thread asks for ("Win" processEvents).
    void postEvent(std::function<void()> event);
    // Runs the events posted so far, then the embedder's idle work; answers
    // how many events ran.
    std::size_t processEvents();
    // Work of the embedding program for every round of events, on the
    // host's thread: a windowed program runs its own event loop here, so
    // its windows stay alive while a plug-in waits for its worker. Empty:
    // none.
    void setIdle(std::function<void()> idle) { idle_ = std::move(idle); }
    // The signature being computed: bytes read so far, and cancelling it.
    SigningProgress& signingProgress() { return signingProgress_; }
    std::size_t processedEventRounds() const { return eventRounds_; }
    void setWaitCursor(bool shown) { waitCursor_ = shown; }
    bool waitCursorShown() const { return waitCursor_; }

private:
    HostOptions options_;
    std::unique_ptr<TableSet> tables_;
    AtomTable atoms_;
    MenuBar menus_;
    FormScriptContext scripts_;
    std::vector<Alert> alerts_;
    std::vector<std::unique_ptr<PluginModule>> plugins_;
    std::vector<std::pair<ZvExtension, ZvHandlerRecord*>> handlers_;
    std::vector<std::unique_ptr<PdfDocument>> documents_;
    std::map<ZvCallback, ZvExtension> callbacks_;
    std::vector<int> brokers_;  // pids
    std::vector<std::filesystem::path> unflushedFolders_;
    std::string savedHiveFlag_;
    bool hadHiveFlag_ = false;
    std::mutex eventsMutex_;
    std::vector<std::function<void()>> events_;
    std::size_t eventRounds_ = 0;
    std::function<void()> idle_;
    bool inIdle_ = false;
    SigningProgress signingProgress_;
    bool waitCursor_ = false;
};

// The environment variable through which a protected-mode host takes write
// access to the current user's settings hive away from its plug-ins.
inline constexpr const char* kUserHiveReadOnlyVariable = "ZVPDF_USER_HIVE_READ_ONLY";

}  // namespace zv::host
