#pragma once

#include "ZarvenaPDF/CHandlerEngine.h"
#include "ZarvenaPDF/PluginState.h"

namespace zv::plugin {

// The road of one signature through the handler: the signer's parameters
// and certificate chain (from the certificate dialog, or from a script's
// parameters), the appearance, and the signature value the core makes over
// the bytes the host streams. Failures are shown as alerts or handed to the
// script; only unexpected exceptions leave these functions.
class SigningFlow {
public:
    SigningFlow(PluginState& state, CHandlerEngine& engine) : state_(state), engine_(engine) {}

    void GetSigProperties(ZvSigPropertiesRequest& request);
    void GetSigValue(ZvSigValueRequest& request);

private:
    // false when the signing must not go on (the error is reported)
    bool chooseInteractively(std::string& logoPath);
    bool readScriptParameters(const ZvDict* parameters);
    // false when a builder failed (it has reported its error)
    bool buildAppearance(ZvSigPropertiesRequest& request, const std::string& dialogLogoPath);
    bool fillCertificateList(ZvDict* certificates);
    void report(std::int32_t catalogueCode, bool asAlert);

    PluginState& state_;
    CHandlerEngine& engine_;
};

}  // namespace zv::plugin
