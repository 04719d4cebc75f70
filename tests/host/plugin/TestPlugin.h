/*
 * Declares the process-wide state shared by the test plug-in's callbacks: the host tables granted
 * during setup and import, and the observation record the tests read. onSetup fills most table
 * pointers, onImportAndRegister fills pubsec, digsig, forms and sandbox, and the handler functions
 * declared here are called from onInit and onUnload.
 */
#pragma once

#include "contracts/HostTables.h"
#include "plugin/TestPluginState.h"

namespace testplugin {

// The plug-in's process-wide state, as a real plug-in keeps it.
struct Globals {
    ZvExtension extension = nullptr;
    const ZvCoreTable* core = nullptr;
    const ZvSupportTable* support = nullptr;
    const ZvViewTable* view = nullptr;
    const ZvWinTable* win = nullptr;
    const ZvCosTable* cos = nullptr;
    const ZvModelTable* model = nullptr;
    const ZvDictTable* dict = nullptr;
    const ZvPubSecTable* pubsec = nullptr;
    const ZvDigSigTable* digsig = nullptr;
    const ZvFormsTable* forms = nullptr;
    const ZvSandboxTable* sandbox = nullptr;
    // Stays -1 until onSetup stores the version granted for the support table. requestTable
    // compares it with 0x60000.
    std::int32_t supportVersion = -1;
    TestPluginState state;
};
extern Globals g;

// onInit returns 1 only when this returns true. onUnload calls unregisterHandler.
bool registerHandler();
void unregisterHandler();

}  // namespace testplugin
