/*
 * Checks a RequestSubject and turns it into an X509_NAME. checkSubject validates each field and
 * upper-cases the country, reporting the first failing field by its command-line option name in a
 * BadSubject. subjectName expects a subject that passed it and adds the attributes present in a
 * fixed order, each with the ASN.1 string type it needs.
 */
#include "pki/tools/RequestSubject.h"

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <initializer_list>

#include "pki/openssl/OpenSslError.h"
#include "pki/openssl/OpenSslPtr.h"
#include "zvlib/TextCodec.h"

namespace zv::pki {
namespace {

using X509NamePtr = OpenSslPtr<X509_NAME, X509_NAME_free>;

bool allDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An absent value passes; a present one needs one of the listed lengths and only ASCII digits: for
// INN "123456789012" (12) passes and "12345678901" (11) fails.
void checkNumber(const std::optional<std::string>& value, const char* option,
                 std::initializer_list<std::size_t> lengths, const char* form) {
    if (!value) return;
    const bool rightLength = std::find(lengths.begin(), lengths.end(), value->size()) != lengths.end();
    if (!rightLength || !allDigits(*value))
        throw BadSubject("--" + std::string(option) + " '" + *value + "' is not " + form);
}

void checkText(const std::optional<std::string>& value, const char* option) {
    if (!value) return;
    if (value->empty()) throw BadSubject("--" + std::string(option) + " is empty");
    // The converted text is thrown away; only whether strict UTF-8 decoding succeeds matters.
    if (!Zarvena::text::utf8ToUtf16Strict(*value)) throw BadSubject("--" + std::string(option) + " is not valid UTF-8");
    // Bytes are tested unsigned, so the bytes of multi-byte UTF-8 characters (all 0x80 or above)
    // are not taken for control characters.
    if (std::any_of(value->begin(), value->end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        throw BadSubject("--" + std::string(option) + " holds a control character");
}

void add(X509_NAME* name, int nid, int type, const std::optional<std::string>& value) {
    if (!value) return;
    // OpenSSL takes the length as an int, so a longer value is refused before the cast.
    if (value->size() > static_cast<std::size_t>(INT_MAX)) throw OpenSslError("a subject value is too long");
    const auto* bytes = reinterpret_cast<const unsigned char*>(value->data());
    // Location -1 appends at the end and set 0 starts a new RDN, so entries keep the order of the
    // calls in subjectName.
    checkOpenSsl(X509_NAME_add_entry_by_NID(name, nid, type, bytes, static_cast<int>(value->size()), -1, 0) == 1,
                 "the request's subject cannot be made");
}

}  // namespace

void checkSubject(RequestSubject& subject) {
    // The common name is a plain string, so absence shows as empty and is caught here, before
    // checkText.
    if (subject.commonName.empty()) throw BadSubject("--cn is needed: the name the certificate is for");
    checkText(subject.commonName, "cn");
    checkText(subject.organisation, "org");
    checkText(subject.organisationUnit, "org-unit");
    checkText(subject.title, "title");
    checkText(subject.street, "street");
    checkText(subject.locality, "locality");
    checkText(subject.region, "region");
    checkNumber(subject.inn, "inn", {10, 12}, "an INN (10 or 12 digits)");
    checkNumber(subject.ogrn, "ogrn", {13}, "an OGRN (13 digits)");
    checkNumber(subject.ogrnip, "ogrnip", {15}, "an OGRNIP (15 digits)");
    checkNumber(subject.snils, "snils", {11}, "a SNILS (11 digits, without dashes or spaces)");
    if (subject.ogrn && subject.ogrnip)
        throw BadSubject("give --ogrn (an organisation) or --ogrnip (a sole proprietor), not both");

    std::string& c = subject.country;
    const auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
    if (c.size() != 2 || !letter(c[0]) || !letter(c[1]))
        throw BadSubject("--country '" + c + "' is not a two-letter country code");
    // Runs only after both characters are known to be letters; lower-case ones are shifted to
    // upper case, e.g. "ru" becomes "RU".
    for (char& ch : c) ch = static_cast<char>(ch >= 'a' ? ch - 'a' + 'A' : ch);

    if (subject.email) {
        const std::string& e = *subject.email;
        const std::size_t at = e.find('@');
        const bool ascii = std::all_of(e.begin(), e.end(), [](char ch) {
            const auto u = static_cast<unsigned char>(ch);
            return u > 0x20 && u < 0x7f;
        });
        // Needs printable ASCII without spaces and exactly one '@' with text on both sides: "a@b"
        // passes, while "@b", "a@" and "a@b@c" fail.
        if (!ascii || at == std::string::npos || at == 0 || at + 1 == e.size() ||
            e.find('@', at + 1) != std::string::npos)
            throw BadSubject("--email '" + e + "' is not an e-mail address");
    }
}

X509_NAME* subjectName(const RequestSubject& subject) {
    // The name stays owned by the smart pointer until release, so an OpenSSL failure in any add
    // frees it; on success the caller owns it.
    X509NamePtr name(X509_NAME_new());
    checkOpenSsl(name != nullptr, "the request's subject cannot be made");
    // From the widest attribute to the narrowest, as authorities lay them out.
    add(name.get(), NID_countryName, V_ASN1_PRINTABLESTRING, subject.country);
    add(name.get(), NID_stateOrProvinceName, V_ASN1_UTF8STRING, subject.region);
    add(name.get(), NID_localityName, V_ASN1_UTF8STRING, subject.locality);
    add(name.get(), NID_streetAddress, V_ASN1_UTF8STRING, subject.street);
    add(name.get(), NID_organizationName, V_ASN1_UTF8STRING, subject.organisation);
    add(name.get(), NID_organizationalUnitName, V_ASN1_UTF8STRING, subject.organisationUnit);
    add(name.get(), NID_title, V_ASN1_UTF8STRING, subject.title);
    add(name.get(), NID_commonName, V_ASN1_UTF8STRING, subject.commonName);
    add(name.get(), NID_pkcs9_emailAddress, V_ASN1_IA5STRING, subject.email);
    add(name.get(), NID_INN, V_ASN1_NUMERICSTRING, subject.inn);
    add(name.get(), NID_OGRN, V_ASN1_NUMERICSTRING, subject.ogrn);
    add(name.get(), NID_OGRNIP, V_ASN1_NUMERICSTRING, subject.ogrnip);
    add(name.get(), NID_SNILS, V_ASN1_NUMERICSTRING, subject.snils);
    return name.release();
}

}  // namespace zv::pki
