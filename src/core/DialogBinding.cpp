/*
 * Binds the dialogs library lazily and installs a PIN prompt that reaches the library only when a
 * key actually asks for a PIN.
 */
#include "core/DialogBinding.h"

#include <cstdio>
#include <string>

#include "common/BindError.h"
#include "common/InstallerIds.h"
#include "common/LazyLibrary.h"
#include "messages/LanguageIndex.h"
#include "pki/keys/PinPrompt.h"

namespace zv::core {

dialogs::ICoreDialogs* boundDialogs() {
    static common::LazyLibrary library{std::string(common::kUiModule)};
    try {
        // The static loads the library once, but the export is looked up on every call; a bind
        // failure is reported on stderr and read as no dialogs.
        return library.function<GetCoreDialogsFn>("GetCoreDialogs")();
    } catch (const common::BindError& e) {
        std::fprintf(stderr, "zvpdfcore: %s\n", e.what());
        return nullptr;
    }
}

void offerDialogPinPrompt() {
    if (pki::pinPrompt()) return;
    pki::setPinPrompt([](const pki::PinPromptRequest& request) -> std::optional<std::u16string> {
        dialogs::ICoreDialogs* shown = boundDialogs();
        // Without dialogs the prompt gives no PIN, and the key layer sees a prompt that returned
        // nothing.
        if (shown == nullptr) return std::nullopt;
        dialogs::PinRequest ask;
        ask.parent = request.parentWindow;
        ask.language = messages::languageIndex();
        ask.subject = request.subject;
        return shown->promptPin(ask);
    });
}

}  // namespace zv::core
