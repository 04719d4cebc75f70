/*
 * Produces labelled texts for a certificate field chosen by name ("CN", "DN", "ValidityPeriod",
 * "Issuer" or "SerialNumber"), with fixed Russian labels. The owner text reads attributes from the
 * subject name rendered in OID form through subjectValue. For a legal-entity certificate that
 * names a person, it shows that person's surname and given name, preceded by the organisation and
 * title when the user setting asks for them. Validity dates are shown in UTC as day.month.year,
 * and the serial number is shown in hexadecimal.
 */
#include "core/CertificateText.h"

#include <cstdio>
#include <ctime>

#include "core/Settings.h"
#include "pki/certificates/NameText.h"
#include "zvlib/Hex.h"
#include "zvlib/TextCodec.h"

namespace zv::core {
namespace {

constexpr std::string_view kInn = "1.2.643.3.131.1.1";
constexpr std::string_view kOgrn = "1.2.643.100.1";
constexpr std::string_view kOgrnip = "1.2.643.100.5";
constexpr std::string_view kLegalEntityInn = "1.2.643.100.4";
constexpr std::string_view kSurname = "2.5.4.4";
constexpr std::string_view kGivenName = "2.5.4.42";
constexpr std::string_view kOrganisation = "2.5.4.10";
constexpr std::string_view kTitle = "2.5.4.12";

bool showFullCompanyInfo() {
    // Only a number setting equal to 1 turns this on; a missing setting or any other value leaves
    // it off.
    Setting setting;
    return readSetting(registry::HiveId::CurrentUser, kProductKey, u"bShowFullCompanyInfo", setting,
                       SettingKind::Number) &&
           setting.number == 1;
}

// The organisation as the rendering quotes it: enclosing quotes dropped,
// doubled quotes made single.
std::u16string unquoted(std::u16string organisation) {
    // The first and last characters are dropped and each doubled quote is then kept once: "A
    // ""B""" (with its enclosing quotes) becomes A "B".
    if (!organisation.empty() && organisation.front() == u'"') {
        organisation = organisation.size() >= 2 ? organisation.substr(1, organisation.size() - 2) : std::u16string();
    }
    std::u16string text;
    for (std::size_t i = 0; i < organisation.size(); ++i) {
        text += organisation[i];
        if (organisation[i] == u'"' && i + 1 < organisation.size() && organisation[i + 1] == u'"') ++i;
    }
    return text;
}

std::u16string owner(const pki::Certificate& certificate) {
    const std::u16string subject = pki::nameText(certificate, pki::NameOf::Subject, pki::NameFormat::Oid);
    const std::u16string inn = subjectValue(subject, kInn);
    const std::u16string ogrn = subjectValue(subject, kOgrn);
    const std::u16string ogrnip = subjectValue(subject, kOgrnip);
    const std::u16string legalEntityInn = subjectValue(subject, kLegalEntityInn);

    // A certificate counts as a legal entity with a 10-character legal-entity INN, or with a
    // 12-character INN that starts with "00", such as "007712345678".
    const bool legalEntity = legalEntityInn.size() == 10 || (inn.size() == 12 && inn.starts_with(u"00"));
    // The person's form is used only when an OGRN is present and no OGRNIP is.
    if (legalEntity && !ogrn.empty() && ogrnip.empty()) {
        const std::u16string surname = subjectValue(subject, kSurname);
        const std::u16string givenName = subjectValue(subject, kGivenName);
        if (!surname.empty() && !givenName.empty()) {
            std::u16string text;
            if (showFullCompanyInfo()) {
                // With the setting on, the text is organisation, newline, title and a space,
                // followed by the surname and given name.
                text = unquoted(subjectValue(subject, kOrganisation)) + u"\n" + subjectValue(subject, kTitle) + u" ";
            }
            return text + surname + u" " + givenName;
        }
    }
    // The name as an 8192-character buffer holds it.
    return certificate.simpleDisplayName(pki::NameOf::Subject).substr(0, 8191);
}

std::u16string formatted(const char* format, auto... values) {
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, format, values...);
    return Zarvena::text::utf8ToUtf16(n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string());
}

std::tm utcDate(const Zarvena::CDateTime& time) {
    const auto secs = static_cast<std::time_t>(time.unixSeconds());
    std::tm tm{};
    // When gmtime_r fails, tm stays zeroed and the date prints as 00.01.1900.
    gmtime_r(&secs, &tm);
    return tm;
}

std::u16string validityPeriod(const pki::Certificate& certificate) {
    const std::tm from = utcDate(certificate.notBefore());
    const std::tm to = utcDate(certificate.notAfter());
    const auto u = [](int v) { return static_cast<unsigned>(v); };
    // "%.2u" pads the day and month to two digits and "%.u" prints the year unpadded, for example
    // "Действителен: с 01.02.2024 до 31.01.2025".
    return u"Действителен: с " +
           formatted("%.2u.%.2u.%.u", u(from.tm_mday), u(from.tm_mon + 1), u(from.tm_year + 1900)) + u" до " +
           formatted("%.2u.%.2u.%.u", u(to.tm_mday), u(to.tm_mon + 1), u(to.tm_year + 1900));
}

std::u16string serialNumber(const pki::Certificate& certificate) {
    std::u16string text = u"Сертификат: ";
    return text + zv::toHex16(pki::serialNumberBytes(certificate));
}

}  // namespace

std::u16string subjectValue(const std::u16string& oidForm, std::string_view oid) {
    const std::u16string key = Zarvena::text::utf8ToUtf16(std::string(oid)) + u"=";
    const std::size_t at = oidForm.find(key);
    if (at == std::u16string::npos) return {};
    const std::size_t start = at + key.size();
    const std::size_t comma = oidForm.find(u',', start);
    return oidForm.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start);
}

bool certificateText(const pki::Certificate& certificate, std::string_view field, std::u16string& text) {
    if (field == "CN") {
        text = u"Владелец: " + owner(certificate);
    } else if (field == "DN") {
        const std::u16string name = pki::nameText(certificate, pki::NameOf::Subject, pki::NameFormat::X500, true);
        // An empty rendering of the name is shown as the literal placeholder "<BAD_DNAME>".
        text = u"Субъект: " + (name.empty() ? std::u16string(u"<BAD_DNAME>") : name);
    } else if (field == "ValidityPeriod") {
        text = validityPeriod(certificate);
    } else if (field == "Issuer") {
        text = u"Поставщик: " + certificate.simpleDisplayName(pki::NameOf::Issuer);
    } else if (field == "SerialNumber") {
        text = serialNumber(certificate);
    } else {
        // An unknown field name returns false and leaves text untouched.
        return false;
    }
    return true;
}

}  // namespace zv::core
