/*
 * Computes the simple display name of a certificate's subject or issuer. It tries, in order, the
 * first CN, OU, O and e-mail attribute of the name, then an e-mail entry of the matching
 * alternative-name extension, then the name's first attribute of any kind. OpenSSL converts the
 * string found to UTF-8, which is then converted to UTF-16.
 */
#include "pki/certificates/DisplayName.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>
#include <optional>

#include "zvlib/TextCodec.h"

namespace zv::pki {
namespace {

std::u16string toUtf16(const ASN1_STRING* value) {
    unsigned char* utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, value);
    // A value OpenSSL cannot convert gives an empty name, not an error, and the search does not go
    // on to later choices.
    if (len < 0) return {};
    const std::unique_ptr<unsigned char, OpenSslMemFree> owner(utf8);
    return Zarvena::text::utf8ToUtf16(std::string(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(len)));
}

const ASN1_STRING* firstOf(const X509_NAME* name, int nid) {
    // Searching after position -1 finds the first entry with this NID.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) return nullptr;
    return X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
}

std::optional<std::u16string> altNameEmail(const X509* x509, int nid) {
    const GeneralNamesPtr names(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x509, nid, nullptr, nullptr)));
    if (!names) {
        ERR_clear_error();  // a malformed extension is as good as none here
        return std::nullopt;
    }
    for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME* gn = sk_GENERAL_NAME_value(names.get(), i);
        // Only the first e-mail entry counts; other kinds, such as DNS names, are passed over.
        if (gn->type == GEN_EMAIL) return toUtf16(gn->d.rfc822Name);
    }
    return std::nullopt;
}

}  // namespace

std::u16string simpleDisplayName(const X509* x509, NameOf which) {
    const X509_NAME* name = which == NameOf::Subject ? X509_get_subject_name(x509) : X509_get_issuer_name(x509);
    static constexpr std::array<int, 4> preferred{NID_commonName, NID_organizationalUnitName, NID_organizationName,
                                                  NID_pkcs9_emailAddress};
    for (const int nid : preferred) {
        if (const ASN1_STRING* value = firstOf(name, nid)) return toUtf16(value);
    }
    if (auto email = altNameEmail(x509, which == NameOf::Subject ? NID_subject_alt_name : NID_issuer_alt_name))
        return *email;
    if (X509_NAME_entry_count(name) > 0) return toUtf16(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, 0)));
    return {};
}

}  // namespace zv::pki
