/*
 * Builds the label and value rows a certificate viewer shows: a short general list and a full
 * detail list, with labels in the requested language. Names, dates, serial number and thumbprint
 * come from the pki::Certificate accessors. Algorithms, name attributes, the public key and
 * extensions come from parsing the DER encoding with OpenSSL. When that parse fails, generalFields
 * keeps its five accessor rows and adds one Unreadable row, while detailFields returns only an
 * Unreadable Version row. Each OpenSSL failure clears the thread's error queue, so stale errors
 * don't reach later calls.
 */
#include "core/CertificateFields.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <climits>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/CertificateList.h"
#include "core/ViewTexts.h"
#include "pki/certificates/NameText.h"
#include "pki/openssl/OpenSslPtr.h"
#include "zvlib/Hex.h"
#include "zvlib/TextCodec.h"

namespace zv::core {
namespace {

using dialogs::Field;

// Pairs a subject-name attribute, given as a dotted OID, with the label it is shown under.
struct QualifiedAttribute {
    const char* oid;
    ViewText name;
};
// In the order the viewer lists them.
constexpr QualifiedAttribute kQualified[] = {
    {"1.2.643.3.131.1.1", ViewText::Inn}, {"1.2.643.100.4", ViewText::LegalEntityInn},
    {"1.2.643.100.1", ViewText::Ogrn},    {"1.2.643.100.5", ViewText::Ogrnip},
    {"1.2.643.100.3", ViewText::Snils},
};

std::u16string utf16(const std::string& utf8) { return Zarvena::text::utf8ToUtf16(utf8); }

// Widens each byte to one UTF-16 unit, so it only gives the right text for ASCII input such as
// dotted OIDs.
std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

pki::X509Ptr parse(const pki::Certificate& certificate) {
    const std::vector<std::uint8_t>& der = certificate.encoding();
    // d2i_X509 takes a long length, so an encoding longer than LONG_MAX is refused instead of
    // having its length truncated.
    if (der.size() > static_cast<std::size_t>(LONG_MAX)) return nullptr;
    const unsigned char* p = der.data();
    pki::X509Ptr x509(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // On a parse failure this clears the queued error and returns null.
    if (!x509) ERR_clear_error();
    return x509;
}

// A text the pki layer composes; what it cannot read is shown as such.
template <typename Compose>
std::u16string readOr(std::int32_t language, Compose&& compose) {
    // Out-of-memory is rethrown so it is not passed off as an unreadable certificate; any other
    // std::exception becomes the Unreadable text.
    try {
        return compose();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return viewText(ViewText::Unreadable, language);
    }
}

std::string dottedOid(const ASN1_OBJECT* oid) {
    if (oid == nullptr) return {};
    char buffer[128];
    // With no_name set to 1 the text is always the numeric form. The call returns the length the
    // full text needs, so a result of 128 or more means truncation, and that case, like a failure
    // or a null object, yields an empty string.
    const int n = OBJ_obj2txt(buffer, sizeof buffer, oid, 1);
    return n > 0 && static_cast<std::size_t>(n) < sizeof buffer ? std::string(buffer, static_cast<std::size_t>(n))
                                                                : std::string();
}

// "GOST R 34.10-2012 256-bit (1.2.643.7.1.1.1.1)"; OpenSSL's long name for
// other algorithms; the bare OID when neither knows it.
std::u16string algorithmText(const ASN1_OBJECT* algorithm, std::int32_t language) {
    const std::string oid = dottedOid(algorithm);
    // An empty OID means the object was missing or could not be printed.
    if (oid.empty()) return viewText(ViewText::Unreadable, language);
    std::u16string name = gostAlgorithmName(oid, language);
    if (name.empty()) {
        const int nid = OBJ_obj2nid(algorithm);
        if (nid != NID_undef && OBJ_nid2ln(nid) != nullptr) name = ascii(OBJ_nid2ln(nid));
    }
    // For example, a name found for OID X gives "name (X)", and an unknown one gives just "X".
    return name.empty() ? ascii(oid) : name + u" (" + ascii(oid) + u")";
}

std::u16string spacedHex(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    // Each byte takes two digits plus a separating space; three bytes give "hh hh hh", 8
    // characters, one less than reserved.
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) text += u' ';
        text += static_cast<char16_t>(zv::hexDigit(byte >> 4));
        text += static_cast<char16_t>(zv::hexDigit(byte));
    }
    return text;
}

std::u16string stringValue(const ASN1_STRING* value) {
    unsigned char* utf8 = nullptr;
    const int n = value != nullptr ? ASN1_STRING_to_UTF8(&utf8, value) : -1;
    if (n < 0) {
        ERR_clear_error();
        return {};
    }
    // ASN1_STRING_to_UTF8 allocated the buffer; owning it here frees it after the copy on the next
    // line is made.
    const pki::OpenSslBuffer owned(utf8);
    return utf16(std::string(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(n)));
}

// The first value of the attribute `oid` in the name; none when absent.
std::optional<std::u16string> nameAttribute(const X509_NAME* name, const char* oid) {
    // The OID is parsed in numeric form only. An unparsable OID or a null name gives nullopt, so
    // the row is left out.
    const pki::Asn1ObjectPtr type(OBJ_txt2obj(oid, 1));
    if (!type || name == nullptr) return std::nullopt;
    // Only the first entry with this type is read.
    const int index = X509_NAME_get_index_by_OBJ(name, type.get(), -1);
    if (index < 0) return std::nullopt;
    // A present value that cannot be converted yields an empty string, not nullopt, so its row
    // still appears, empty.
    return stringValue(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
}

const ASN1_OBJECT* publicKeyAlgorithm(const X509* x509) {
    ASN1_OBJECT* algorithm = nullptr;
    const X509_PUBKEY* key = X509_get_X509_PUBKEY(x509);
    // The pointer returned is borrowed from x509 and is valid only while x509 lives.
    if (key == nullptr || X509_PUBKEY_get0_param(&algorithm, nullptr, nullptr, nullptr, key) != 1) return nullptr;
    return algorithm;
}

const ASN1_OBJECT* signatureAlgorithm(const X509* x509) {
    const X509_ALGOR* algor = nullptr;
    // This reads the outer signature algorithm of the certificate, not the one in its signed part.
    X509_get0_signature(nullptr, &algor, x509);
    const ASN1_OBJECT* algorithm = nullptr;
    if (algor != nullptr) X509_ALGOR_get0(&algorithm, nullptr, nullptr, algor);
    return algorithm;
}

// As OpenSSL prints the extension; its value's hexadecimal when OpenSSL
// does not know it or cannot decode it.
std::u16string extensionValue(X509_EXTENSION* extension) {
    const pki::BioPtr bio(BIO_new(BIO_s_mem()));
    if (bio && X509V3_EXT_print(bio.get(), extension, X509V3_EXT_DEFAULT, 0) == 1) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &data);
        // The memory BIO's data isn't zero-terminated, so the string is built with the explicit
        // length.
        std::string text(data != nullptr && n > 0 ? data : "", n > 0 ? static_cast<std::size_t>(n) : 0);
        // Multi-line values end with a line break of the printer's own.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        // Printing that leaves nothing after trimming falls through to the hexadecimal form.
        if (!text.empty()) return utf16(text);
    }
    // This clears whatever a failed print left queued.
    ERR_clear_error();
    const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(extension);
    if (value == nullptr) return {};
    return spacedHex({ASN1_STRING_get0_data(value), static_cast<std::size_t>(ASN1_STRING_length(value))});
}

std::u16string extensionName(X509_EXTENSION* extension, std::int32_t language) {
    const ASN1_OBJECT* type = X509_EXTENSION_get_object(extension);
    const int nid = OBJ_obj2nid(type);
    std::u16string name =
        nid != NID_undef && OBJ_nid2ln(nid) != nullptr ? ascii(OBJ_nid2ln(nid)) : ascii(dottedOid(type));
    // The Critical text is appended directly to the name; any separator must be part of that text.
    if (X509_EXTENSION_get_critical(extension) != 0) name += viewText(ViewText::Critical, language);
    return name;
}

std::optional<std::u16string> keyUsage(const X509* x509) {
    // Only the first key-usage extension is read; without one the row is omitted.
    const int index = X509_get_ext_by_NID(x509, NID_key_usage, -1);
    if (index < 0) return std::nullopt;
    return extensionValue(X509_get_ext(x509, index));
}

std::u16string time(const Zarvena::CDateTime& value) { return formatCertificateTime(value); }

}  // namespace

// Rows come in a fixed order: subject, issuer, the two validity dates and the serial number, which
// the parse cannot affect. The parsed rows follow: the two algorithms, the qualified attributes in
// kQualified order (only those present), then key usage if present.
std::vector<Field> generalFields(const pki::Certificate& certificate, std::int32_t language) {
    const auto name = [language](ViewText text) { return std::u16string(viewText(text, language)); };
    std::vector<Field> fields;
    fields.push_back({name(ViewText::Subject),
                      readOr(language, [&] { return certificate.simpleDisplayName(pki::NameOf::Subject); })});
    fields.push_back(
        {name(ViewText::Issuer), readOr(language, [&] { return certificate.simpleDisplayName(pki::NameOf::Issuer); })});
    fields.push_back({name(ViewText::ValidFrom), time(certificate.notBefore())});
    fields.push_back({name(ViewText::ValidTo), time(certificate.notAfter())});
    fields.push_back({name(ViewText::SerialNumber),
                      readOr(language, [&] { return zv::toHex16(pki::serialNumberBytes(certificate)); })});

    const pki::X509Ptr x509 = parse(certificate);
    if (!x509) {
        // The rows that depend on the parse are replaced by this single row.
        fields.push_back({name(ViewText::PublicKeyAlgorithm), name(ViewText::Unreadable)});
        return fields;
    }
    fields.push_back({name(ViewText::PublicKeyAlgorithm), algorithmText(publicKeyAlgorithm(x509.get()), language)});
    fields.push_back({name(ViewText::SignatureAlgorithm), algorithmText(signatureAlgorithm(x509.get()), language)});
    const X509_NAME* subject = X509_get_subject_name(x509.get());
    for (const QualifiedAttribute& attribute : kQualified) {
        if (auto value = nameAttribute(subject, attribute.oid)) fields.push_back({name(attribute.name), *value});
    }
    if (auto usage = keyUsage(x509.get())) fields.push_back({name(ViewText::KeyUsage), *usage});
    return fields;
}

std::vector<Field> detailFields(const pki::Certificate& certificate, std::int32_t language) {
    const auto name = [language](ViewText text) { return std::u16string(viewText(text, language)); };
    const pki::X509Ptr x509 = parse(certificate);
    // Without a parse there is no version, algorithm, key or extension to show, so only this row
    // is returned.
    if (!x509) return {{name(ViewText::Version), name(ViewText::Unreadable)}};

    std::vector<Field> fields;
    // X509_get_version is zero-based, so a stored value of 2 is shown as "V3".
    fields.push_back({name(ViewText::Version), u"V" + ascii(std::to_string(X509_get_version(x509.get()) + 1))});
    fields.push_back({name(ViewText::SerialNumber),
                      readOr(language, [&] { return zv::toHex16(pki::serialNumberBytes(certificate)); })});
    fields.push_back({name(ViewText::SignatureAlgorithm), algorithmText(signatureAlgorithm(x509.get()), language)});
    fields.push_back({name(ViewText::Issuer), readOr(language, [&] {
                          return pki::nameText(certificate, pki::NameOf::Issuer, pki::NameFormat::X500);
                      })});
    fields.push_back({name(ViewText::ValidFrom), time(certificate.notBefore())});
    fields.push_back({name(ViewText::ValidTo), time(certificate.notAfter())});
    fields.push_back({name(ViewText::Subject), readOr(language, [&] {
                          return pki::nameText(certificate, pki::NameOf::Subject, pki::NameFormat::X500);
                      })});
    fields.push_back({name(ViewText::PublicKeyAlgorithm), algorithmText(publicKeyAlgorithm(x509.get()), language)});
    // The public key's bit-string bytes are shown as spaced hexadecimal.
    const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(x509.get());
    fields.push_back({name(ViewText::PublicKey),
                      key != nullptr
                          ? spacedHex({ASN1_STRING_get0_data(key), static_cast<std::size_t>(ASN1_STRING_length(key))})
                          : name(ViewText::Unreadable)});
    // Every extension gets a row in the order it appears in the certificate, labelled by
    // extensionName.
    for (int i = 0; i < X509_get_ext_count(x509.get()); ++i) {
        X509_EXTENSION* extension = X509_get_ext(x509.get(), i);
        fields.push_back({extensionName(extension, language), extensionValue(extension)});
    }
    // The thumbprint row comes last and is widened byte by byte through ascii.
    fields.push_back({name(ViewText::Thumbprint), readOr(language, [&] { return ascii(certificate.thumbprint()); })});
    return fields;
}

}  // namespace zv::core
