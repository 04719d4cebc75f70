#pragma once

#include "ZarvenaPDF/CHandlerEngine.h"
#include "ZarvenaPDF/PluginState.h"

namespace zv::plugin {

// The handler's answers when the host validates a signature: the check of
// the signature value against the signed bytes through the core, the
// result keys and time-stamp keys it writes for the host, and the status
// and properties dialogs.
class VerificationFlow {
public:
    VerificationFlow(PluginState& state, CHandlerEngine& engine) : state_(state), engine_(engine) {}

    void ValidateSignature(ZvValidateRequest& request);
    void ShowValidationDialog(ZvValidationDialogRequest& request);
    void ShowPropertiesDialog(ZvPropertiesDialogRequest& request);

private:
    PluginState& state_;
    CHandlerEngine& engine_;
};

}  // namespace zv::plugin
