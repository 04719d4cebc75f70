#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ZarvenaPDF/CAppearanceContent.h"
#include "contracts/PdfCore.h"

namespace zv::plugin {

// The signature handler's per-engine state: what one signing collects
// (certificate, password, time-stamp settings, CAdES form, appearance) and
// the text of the last failure. A plain record; the handler's entries change
// it on the host's thread only.
struct CHandlerEngine {
    std::optional<std::u16string> lastError;  // the "exception" text property
    std::int32_t authenticated = 0;
    zv::core::CertificateHandle certificate = nullptr;
    std::uint8_t interactive = 1;  // parameters from the certificate dialog, not a script
    std::uint8_t showAlerts = 1;   // failures as host alerts, else to the script
    std::uint8_t customAppearanceAllowed = 0;
    std::u16string password;  // wiped before it is released
    zv::core::StoreHandle certificateStore = nullptr;
    std::u16string tspAddress;
    std::u16string tspUser;
    std::u16string tspPassword;
    std::uint8_t useTsp = 0;
    std::uint8_t tspAuthentication = 0;
    std::int32_t cadesType = -1;
    CAppearanceContent appearance;
    std::int32_t appearanceType = 0;

    CHandlerEngine() = default;
    CHandlerEngine(const CHandlerEngine&) = delete;
    CHandlerEngine& operator=(const CHandlerEngine&) = delete;
    ~CHandlerEngine() { wipePassword(); }

    // Overwrites the password's characters with zeros and empties it.
    void wipePassword();
    void setPassword(std::u16string_view text);

    // Gives back what the engine holds of the core: the certificate and its
    // store. Then wipes the password and clears the appearance content.
    void release(zv::core::IPdfCore* core);
};

}  // namespace zv::plugin
