/*
 * Renders a certificate's subject or issuer name as text, and extracts the raw octets of its
 * serial number, both from the OpenSSL object behind the certificate. nameText walks the name
 * entries in encoded order. For each entry, keyOf maps the attribute's dotted identifier to a key
 * through kX500Keys or writes it dotted. valueOf turns the value into UTF-16 text, or into "#"
 * plus hex DER when it is no character string or cannot be converted. quoted then wraps it when
 * needed. Buffers OpenSSL allocates are freed through OpenSslMemFree, and failed conversions clear
 * the OpenSSL error queue.
 */
#include "pki/certificates/NameText.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <array>
#include <memory>
#include <string_view>

#include "pki/certificates/ZvCertificate.h"
#include "zvlib/Hex.h"
#include "zvlib/TextCodec.h"

namespace zv::pki {
namespace {

// One row of the key table: the dotted identifier, compared as text with what dotted() returns,
// and the key written for it in X500 format.
struct X500Key {
    std::string_view oid;
    std::u16string_view key;
};

// Searched front to back by keyOf; identifiers not listed fall through to the "OID." prefix.
constexpr std::array<X500Key, 28> kX500Keys{{
    {"2.5.4.3", u"CN"},
    {"2.5.4.7", u"L"},
    {"2.5.4.10", u"O"},
    {"2.5.4.11", u"OU"},
    {"1.2.840.113549.1.9.1", u"E"},
    {"2.5.4.6", u"C"},
    {"2.5.4.8", u"S"},
    {"2.5.4.9", u"STREET"},
    {"2.5.4.12", u"T"},
    {"2.5.4.42", u"G"},
    {"2.5.4.43", u"I"},
    {"2.5.4.4", u"SN"},
    {"0.9.2342.19200300.100.1.25", u"DC"},
    {"0.9.2342.19200300.100.1.1", u"UID"},
    {"2.5.4.5", u"SERIALNUMBER"},
    {"2.5.4.13", u"Description"},
    {"2.5.4.17", u"PostalCode"},
    {"2.5.4.18", u"POBox"},
    {"2.5.4.20", u"Phone"},
    {"2.5.4.24", u"X21Address"},
    {"2.5.4.46", u"dnQualifier"},
    {"1.2.840.113549.1.9.2", u"UnstructuredName"},
    {"1.2.840.113549.1.9.8", u"UnstructuredAddress"},
    {"1.2.643.3.131.1.1", u"ИНН"},
    {"1.2.643.100.4", u"ИНН ЮЛ"},
    {"1.2.643.100.1", u"ОГРН"},
    {"1.2.643.100.5", u"ОГРНИП"},
    {"1.2.643.100.3", u"СНИЛС"},
}};

std::string dotted(const ASN1_OBJECT* object) {
    char buf[256];
    // The last argument 1 asks for the numeric form, never a short name. n is the full length even
    // when it exceeds the buffer, so 256 or more gives an empty string instead of a truncated
    // identifier.
    const int n = OBJ_obj2txt(buf, sizeof buf, object, 1);
    return n > 0 && static_cast<std::size_t>(n) < sizeof buf ? std::string(buf, static_cast<std::size_t>(n))
                                                             : std::string();
}

std::u16string keyOf(const ASN1_OBJECT* object, NameFormat format) {
    const std::string oid = dotted(object);
    if (format == NameFormat::Oid) return Zarvena::text::utf8ToUtf16(oid);
    for (const X500Key& k : kX500Keys) {
        if (k.oid == oid) return std::u16string(k.key);
    }
    return u"OID." + Zarvena::text::utf8ToUtf16(oid);
}

// Only these types are handed to ASN1_STRING_to_UTF8; every other type goes straight to the hex
// form.
bool isCharacterString(int type) {
    switch (type) {
        case V_ASN1_UTF8STRING:
        case V_ASN1_PRINTABLESTRING:
        case V_ASN1_IA5STRING:
        case V_ASN1_NUMERICSTRING:
        case V_ASN1_T61STRING:
        case V_ASN1_VIDEOTEXSTRING:
        case V_ASN1_VISIBLESTRING:
        case V_ASN1_GENERALSTRING:
        case V_ASN1_BMPSTRING:
        case V_ASN1_UNIVERSALSTRING:
            return true;
        default:
            return false;
    }
}

std::u16string hexOfDer(const ASN1_STRING* value) {
    // The value as the element it was encoded as.
    ASN1_TYPE wrapper{};
    // Wrapping the string in an ASN1_TYPE with its own type makes i2d write the whole element, tag
    // and length included, not just the content octets.
    wrapper.type = ASN1_STRING_type(value);
    wrapper.value.asn1_string = const_cast<ASN1_STRING*>(value);
    unsigned char* der = nullptr;
    const int length = i2d_ASN1_TYPE(&wrapper, &der);
    std::u16string text = u"#";
    // When encoding fails the result is a bare "#", and the queued OpenSSL error is dropped so it
    // cannot surface in a later call.
    if (length <= 0) {
        ERR_clear_error();
        return text;
    }
    const std::unique_ptr<unsigned char, OpenSslMemFree> owned(der);
    return text + zv::toHex16({der, static_cast<std::size_t>(length)});
}

std::u16string valueOf(const ASN1_STRING* value) {
    if (!isCharacterString(ASN1_STRING_type(value))) return hexOfDer(value);
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    // A value that cannot be converted falls back to the hex form instead of being lost.
    if (length < 0) {
        ERR_clear_error();
        return hexOfDer(value);
    }
    const std::unique_ptr<unsigned char, OpenSslMemFree> owned(utf8);
    return Zarvena::text::utf8ToUtf16(
        std::string(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length)));
}

std::u16string quoted(const std::u16string& value) {
    // Any one condition is enough; e.g. Acme, Inc holds a comma and is written as "Acme, Inc" in
    // quotes.
    bool quote = value.empty() || value.front() == u' ' || value.back() == u' ';
    for (const char16_t c : value) {
        quote = quote || std::u16string_view(u",+=\"<>#;\r\n").find(c) != std::u16string_view::npos;
    }
    if (!quote) return value;
    std::u16string text = u"\"";
    for (const char16_t c : value) {
        // An inner quote is doubled: a"b becomes "a""b".
        if (c == u'"') text += u'"';
        text += c;
    }
    text += u'"';
    return text;
}

}  // namespace

std::u16string nameText(const Certificate& certificate, NameOf which, NameFormat format, bool noPlus) {
    const X509* x509 = x509Of(certificate);
    const X509_NAME* name = which == NameOf::Subject ? X509_get_subject_name(x509) : X509_get_issuer_name(x509);
    std::u16string text;
    // No set index is -1, so the first entry never joins a previous one.
    int previousSet = -1;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const int set = X509_NAME_ENTRY_set(entry);
        // Entries sharing a set index form one multi-valued relative name. E.g. set indices 0, 1,
        // 1 for CN=a, O=b, OU=c give "CN=a, O=b + OU=c", or "CN=a, O=b OU=c" with noPlus.
        if (i > 0) text += set == previousSet ? (noPlus ? u" " : u" + ") : u", ";
        previousSet = set;
        text += keyOf(X509_NAME_ENTRY_get_object(entry), format);
        text += u'=';
        text += quoted(valueOf(X509_NAME_ENTRY_get_data(entry)));
    }
    return text;
}

std::vector<std::uint8_t> serialNumberBytes(const Certificate& certificate) {
    const ASN1_INTEGER* serial = X509_get0_serialNumber(x509Of(certificate));
    unsigned char* der = nullptr;
    // A null serial and a failed encoding both give an empty vector.
    const int length = serial != nullptr ? i2d_ASN1_INTEGER(serial, &der) : -1;
    if (length <= 0) {
        ERR_clear_error();
        return {};
    }
    const std::unique_ptr<unsigned char, OpenSslMemFree> owned(der);
    // Skip the tag and the length octets.
    std::size_t header = 2;
    // Short form: a single length octet, so the header is 2. Long form: bit 7 is set and the low
    // bits count the length octets that follow, e.g. 0x82 gives a header of 4.
    if (der[1] & 0x80) header += der[1] & 0x7F;
    // A length field claiming more octets than were encoded gives an empty vector instead of a
    // read past the buffer.
    if (header > static_cast<std::size_t>(length)) return {};
    return std::vector<std::uint8_t>(der + header, der + length);
}

}  // namespace zv::pki
