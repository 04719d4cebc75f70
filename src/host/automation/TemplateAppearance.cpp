#include "host/automation/TemplateAppearance.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "host/appearance/TemplateFolders.h"
#include "pki/certificates/Certificate.h"
#include "pki/certificates/NameText.h"
#include "zvlib/CDateTime.h"
#include "zvlib/Hex.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

namespace fs = std::filesystem;

std::u16string format(const char* pattern, const std::tm& t) {
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &t);
    return Zarvena::text::utf8ToUtf16(std::string(buffer, n));
}

std::u16string dayOf(const Zarvena::CDateTime& utc) {
    const std::time_t seconds = static_cast<std::time_t>(utc.unixSeconds());
    std::tm t{};
    gmtime_r(&seconds, &t);
    return format("%d.%m.%Y", t);
}

// The values of the name's attributes by key, from its X.500 text: relative
// names joined by ", ", a value quoted with inner quotes doubled when it holds
// a comma or the like.
std::u16string attribute(const std::u16string& name, const std::u16string& key) {
    std::size_t i = 0;
    while (i < name.size()) {
        const std::size_t eq = name.find(u'=', i);
        if (eq == std::u16string::npos) break;
        const std::u16string k = name.substr(i, eq - i);
        std::u16string value;
        std::size_t j = eq + 1;
        if (j < name.size() && name[j] == u'"') {
            for (++j; j < name.size(); ++j) {
                if (name[j] == u'"') {
                    if (j + 1 < name.size() && name[j + 1] == u'"') {
                        value += u'"';
                        ++j;
                    } else {
                        ++j;
                        break;
                    }
                } else {
                    value += name[j];
                }
            }
        } else {
            const std::size_t end = name.find(u", ", j);
            value = name.substr(j, end == std::u16string::npos ? std::u16string::npos : end - j);
            j = end == std::u16string::npos ? name.size() : end;
        }
        if (k == key) return value;
        i = name.find(u", ", j);
        if (i == std::u16string::npos) break;
        i += 2;
    }
    return {};
}

}  // namespace

SignerFacts signerFacts(std::span<const std::uint8_t> der, std::time_t signingTime, const std::u16string& reason,
                        const std::u16string& location) {
    pki::Certificate certificate;
    try {
        certificate = pki::Certificate::decode(der);
    } catch (const std::exception&) {
        throw TemplateError("the signer's certificate cannot be read");
    }
    SignerFacts f;
    const std::u16string subject = pki::nameText(certificate, pki::NameOf::Subject, pki::NameFormat::X500, true);
    f.signer = attribute(subject, u"CN");
    if (f.signer.empty()) f.signer = certificate.simpleDisplayName(pki::NameOf::Subject);
    f.organisation = attribute(subject, u"O");
    f.inn = attribute(subject, u"ИНН ЮЛ");
    if (f.inn.empty()) f.inn = attribute(subject, u"ИНН");
    f.serial = Zarvena::text::utf8ToUtf16(zv::toHex(pki::serialNumberBytes(certificate)));
    f.validFrom = dayOf(certificate.notBefore());
    f.validTo = dayOf(certificate.notAfter());
    std::tm local{};
    localtime_r(&signingTime, &local);
    f.date = format("%d.%m.%Y", local);
    f.time = format("%H:%M", local);
    f.reason = reason;
    f.location = location;
    return f;
}

TemplatedAppearance templatedAppearance(const std::string& name, const SignerFacts& facts, double width,
                                        double height, int rotation) {
    const StampTemplate t = findTemplate(name);
    // The handler lays a turned page's stamp out in the turned field.
    if (rotation == 90 || rotation == 270) std::swap(width, height);
    std::error_code error;
    if (t.image && !fs::is_regular_file(t.image->file, error))
        throw TemplateError("template \"" + name + "\": no picture " + t.image->file.string());
    if (t.logo && !fs::is_regular_file(*t.logo, error))
        throw TemplateError("template \"" + name + "\": no logo " + t.logo->string());
    return {t.appearance(facts, width, height), t.frame};
}

}  // namespace zv::host
