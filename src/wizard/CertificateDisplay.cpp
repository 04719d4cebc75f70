#include "wizard/CertificateDisplay.h"

#include <QDateTime>
#include <QLocale>

#include "pki/certificates/Certificate.h"

namespace zv::wizard {
namespace {

// The user's long date format and time format, in local time.
std::u16string localText(const Zarvena::CDateTime& utc) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utc.unixSeconds(), Qt::UTC).toLocalTime();
    const QLocale locale = QLocale::system();
    // The long time format may name the zone; the box shows local times only.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    const QString text = locale.toString(local.date(), QLocale::LongFormat) + QLatin1Char(' ') +
                         locale.toString(local.time(), timeFormat.trimmed());
    return text.toStdU16String();
}

}  // namespace

CertificateDisplay describeForPage(const std::vector<std::uint8_t>& der) {
    CertificateDisplay display{u"Нет данных", u"Нет данных", {}, false};
    if (der.empty()) return display;
    pki::Certificate certificate;
    try {
        certificate = pki::Certificate::decode(der);
    } catch (const std::exception&) {
        return display;
    }
    display.subject = certificate.simpleDisplayName(pki::NameOf::Subject);
    display.issuer = certificate.simpleDisplayName(pki::NameOf::Issuer);
    display.validity = u"Действителен с: " + localText(certificate.notBefore()) + u"\n\nДействителен по: " +
                       localText(certificate.notAfter());
    display.canShow = true;
    return display;
}

}  // namespace zv::wizard
