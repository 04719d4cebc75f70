#pragma once

namespace zv::wizard {

// The message of a computer without a PDF host that can run the batch:
// the host here is our own library with the signature plug-in.
inline constexpr const char16_t* kHostMissing =
    u"Для использования мастера пакетной работы с электронной подписью требуется установить PDF-хост "
    u"Zarvena PDF (библиотеку libzvpdfhost.so с модулем подписи ZarvenaPDF.so).";

// Shows kHostMissing with the warning icon ("hostMissing", button "ok").
void showHostMissing();

// The whole program within a running QApplication: without a host only
// the message; else the settings loaded and the wizard shown until it
// closes. The program's exit status is always 0.
int runWizardProgram();

}  // namespace zv::wizard
