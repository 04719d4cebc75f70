/*
 * Clears the engine's secrets and gives back its core handles. Passwords are overwritten character
 * by character before being emptied. Release frees the certificate, closes its store and then
 * drops both handles.
 */
#include "ZarvenaPDF/CHandlerEngine.h"

namespace zv::plugin {
namespace {

void wipe(std::u16string& text) {
    // Writing through a volatile pointer keeps the compiler from treating the zero stores as dead
    // before clear.
    volatile char16_t* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

}  // namespace

void CHandlerEngine::wipePassword() { wipe(password); }

void CHandlerEngine::setPassword(std::u16string_view text) {
    // Wiped first, so the old password's characters are zeroed before the buffer is reused or
    // reallocated.
    wipePassword();
    // Reserved up front so growing never leaves a copy in freed memory.
    password.reserve(text.size());
    password.assign(text.begin(), text.end());
}

void CHandlerEngine::release(zv::core::IPdfCore* core) {
    wipePassword();
    wipe(tspPassword);
    // Without a core the handles are only forgotten; either way the engine ends holding none.
    if (core != nullptr) {
        if (certificate != nullptr) core->FreeCertificate(certificate);
        if (certificateStore != nullptr) core->CloseCertificateStore(certificateStore, 0);
    }
    certificate = nullptr;
    certificateStore = nullptr;
    appearance.ClearEntries();
}

}  // namespace zv::plugin
