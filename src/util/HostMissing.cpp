/*
 * Builds the Russian message printed when the PDF host is missing. It names the host library and
 * plug-in file, then says where they were looked for.
 */
#include "util/HostMissing.h"

namespace zv::util {

std::string hostMissingMessage(const batch::HostSearch& search) {
    std::string text =
        "Exception: Для использования утилиты командной строки для работы с электронной подписью требуется "
        "установить PDF-хост Zarvena PDF (библиотеку ";
    text += batch::kHostLibrary;
    text += " с модулем подписи ";
    text += batch::kPluginFile;
    text += ").\n";
    // Three cases: no installation record was found; the folder came from ZVPDF_INSTALL_DIR; or it
    // is the installation folder otherwise found.
    if (!search.folder)
        text += "Запись об установке Zarvena PDF не найдена.\n";
    else if (search.configured)
        text +=
            "Они искались в папке " + search.folder->string() + ", заданной переменной окружения ZVPDF_INSTALL_DIR.\n";
    else
        text += "Они искались в папке установки " + search.folder->string() + ".\n";
    text += "Папку установки можно указать в переменной окружения ZVPDF_INSTALL_DIR.\n";
    return text;
}

}  // namespace zv::util
