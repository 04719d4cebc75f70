/*
 * Holds the host responsive and reports errors for the broker proxy's dialog operations.
 * waitForDialog pumps the host's events every 10 ms until the proxy's callback says the dialog has
 * ended. reportError turns a message code into a catalogue alert that carries the system error.
 */
#include "ZarvenaPDF/PluginProxyHost.h"

#include <chrono>
#include <thread>

#include "ZarvenaPDF/NoteChannels.h"

namespace zv::plugin {

void PluginProxyHost::waitForDialog(const std::function<bool()>& finished) {
    IHostApi& host = state_.hostApi();
    host.setWaitCursor(true);
    while (!finished()) {
        host.processEvents();
        // The cursor is set again after each round because the events just dispatched may have
        // changed it.
        host.setWaitCursor(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    host.setWaitCursor(false);
}

void PluginProxyHost::reportError(std::int32_t messageCode, std::uint32_t systemError) {
    // The message code is used twice: as the alert's code and, cast unsigned, as the catalogue key
    // of its text.
    ShowAlertNote(
        state_, MakeAlertNote(state_, messageCode, catalogueText(state_, static_cast<std::uint32_t>(messageCode)), true,
                              systemError));
}

}  // namespace zv::plugin
