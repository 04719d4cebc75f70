/*
 * Turns a signer's DER certificate, the signing time and the reason and location into the facts a
 * stamp template shows, and lays a named template out for a field. signerFacts parses the
 * certificate with OpenSSL, reads subject attributes by dotted OID, gives the serial as hex and
 * the validity limits as days, and formats the signing time in the local zone. templatedAppearance
 * finds the template, swaps the field's sides on a quarter-turned page and checks that the
 * template's picture and logo files exist before filling its placeholders. Failures surface as
 * TemplateError.
 */
#include "host/automation/TemplateAppearance.h"

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "host/appearance/TemplateFolders.h"
#include "zvlib/Hex.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

namespace fs = std::filesystem;

// strftime returns 0 when the text does not fit in 32 bytes, so an overlong result comes back as
// empty text, never as a cut one.
std::u16string format(const char* pattern, const std::tm& t) {
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &t);
    return Zarvena::text::utf8ToUtf16(std::string(buffer, n));
}

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

// Empty when the certificate has no such time or OpenSSL cannot turn it into a calendar day.
std::u16string dayOf(const ASN1_TIME* time) {
    std::tm t{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &t) != 1) return {};
    return format("%d.%m.%Y", t);
}

// The first value of the attribute in the name, as text.
std::u16string attribute(const X509_NAME* name, const ASN1_OBJECT* type) {
    if (type == nullptr) return {};
    // A last position of -1 starts the search at the first entry, so a repeated attribute yields
    // its earliest value.
    const int index = X509_NAME_get_index_by_OBJ(name, type, -1);
    if (index < 0) return {};
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    if (length < 0) return {};
    // ASN1_STRING_to_UTF8 allocated the buffer; it is owned from here, so it is freed on every
    // return below.
    std::unique_ptr<unsigned char, void (*)(void*)> owned(utf8, [](void* p) { OPENSSL_free(p); });
    return Zarvena::text::utf8ToUtf16(
        std::string(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length)));
}

std::u16string attribute(const X509_NAME* name, const char* oid) {
    // A second argument of 1 makes OBJ_txt2obj accept only the dotted numeric form; a failed parse
    // gives null, which the other overload answers with empty text.
    std::unique_ptr<ASN1_OBJECT, void (*)(ASN1_OBJECT*)> type(OBJ_txt2obj(oid, 1), ASN1_OBJECT_free);
    return attribute(name, type.get());
}

}  // namespace

SignerFacts signerFacts(std::span<const std::uint8_t> der, std::time_t signingTime, const std::u16string& reason,
                        const std::u16string& location) {
    const unsigned char* p = der.data();
    const std::unique_ptr<X509, X509Free> x509(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // d2i_X509 moves p past what it parsed. Requiring p to land on the last byte refuses trailing
    // bytes as well as unreadable ones, so the input must be exactly one certificate.
    if (!x509 || p != der.data() + der.size()) throw TemplateError("the signer's certificate cannot be read");
    const X509_NAME* subject = X509_get_subject_name(x509.get());
    SignerFacts f;
    f.signer = attribute(subject, "2.5.4.3");
    // A company's certificate names the company in CN and its officer in SN and G.
    const std::u16string surname = attribute(subject, "2.5.4.4"), given = attribute(subject, "2.5.4.42");
    // No surname means the signer's name; a surname alone stands as it is; otherwise the surname
    // and the given name are joined by one space.
    f.person = surname.empty() ? f.signer : given.empty() ? surname : surname + u" " + given;
    f.organisation = attribute(subject, "2.5.4.10");
    f.inn = attribute(subject, "1.2.643.100.4");  // the organisation's INN
    // The second OID is consulted only when the first is missing or yields empty text.
    if (f.inn.empty()) f.inn = attribute(subject, "1.2.643.3.131.1.1");
    const ASN1_INTEGER* serial = X509_get0_serialNumber(x509.get());
    // The serial's content bytes, as stored in the integer, are turned into hex text.
    f.serial = Zarvena::text::utf8ToUtf16(zv::toHex(std::span<const std::uint8_t>(
        ASN1_STRING_get0_data(serial), static_cast<std::size_t>(ASN1_STRING_length(serial)))));
    f.validFrom = dayOf(X509_get0_notBefore(x509.get()));
    f.validTo = dayOf(X509_get0_notAfter(x509.get()));
    std::tm local{};
    // localtime_r breaks the time down in the process's local zone. Date and time come from the
    // same breakdown, so they always agree.
    localtime_r(&signingTime, &local);
    f.date = format("%d.%m.%Y", local);
    f.time = format("%H:%M", local);
    f.reason = reason;
    f.location = location;
    return f;
}

TemplatedAppearance templatedAppearance(const std::string& name, const SignerFacts& facts, double width, double height,
                                        int rotation) {
    const StampTemplate t = findTemplate(name);
    // The handler lays a turned page's stamp out in the turned field.
    if (rotation == 90 || rotation == 270) std::swap(width, height);
    // With an error_code, is_regular_file does not throw: a file that cannot be examined counts as
    // missing.
    std::error_code error;
    if (t.image && !fs::is_regular_file(t.image->file, error))
        throw TemplateError("template \"" + name + "\": no picture " + t.image->file.string());
    if (t.logo && !fs::is_regular_file(*t.logo, error))
        throw TemplateError("template \"" + name + "\": no logo " + t.logo->string());
    // Both file checks run before the layout, so a missing picture or logo is reported by its
    // path, not as a failed layout.
    return {t.appearance(facts, width, height), t.frame};
}

}  // namespace zv::host
