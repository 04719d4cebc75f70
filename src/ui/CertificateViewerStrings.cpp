/*
 * Supplies the certificate viewer's labels in two languages. A language value of 1 selects the
 * Russian literal for each label, and any other value selects the English one.
 */
#include "ui/CertificateViewerStrings.h"

namespace zv::ui {

std::u16string viewerText(ViewerText id, std::int32_t language) {
    const bool ru = language == 1;
    switch (id) {
        case ViewerText::Caption:
            return ru ? u"Сертификат" : u"Certificate";
        case ViewerText::General:
            return ru ? u"Общие" : u"General";
        case ViewerText::Details:
            return ru ? u"Состав" : u"Details";
        case ViewerText::Path:
            return ru ? u"Путь сертификации" : u"Certification Path";
        case ViewerText::Field:
            return ru ? u"Поле" : u"Field";
        case ViewerText::Value:
            return ru ? u"Значение" : u"Value";
        case ViewerText::Certificate:
            return ru ? u"Сертификат" : u"Certificate";
        case ViewerText::Status:
            return ru ? u"Состояние" : u"Status";
        case ViewerText::PathStatus:
            return ru ? u"Состояние сертификата:" : u"Certificate status:";
        case ViewerText::Close:
            return ru ? u"Закрыть" : u"Close";
    }
    // Reached only for a value outside the enum, which gives an empty label.
    return {};
}

}  // namespace zv::ui
