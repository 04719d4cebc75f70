/*
 * Derives one display name for a certificate's subject with OpenSSL. It tries subject name
 * attributes in a fixed order of preference, then an e-mail address from the subject alternative
 * name extension, then the value of the subject's first attribute. Each value is converted by
 * OpenSSL to UTF-8 and then to UTF-16.
 */
#include "host/document/CertificateDisplayName.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>
#include <optional>

#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

struct OpenSslMemFree {
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
};
struct GeneralNamesFree {
    void operator()(GENERAL_NAMES* p) const { GENERAL_NAMES_free(p); }
};

std::u16string toUtf16(const ASN1_STRING* value) {
    unsigned char* utf8 = nullptr;
    // A failed conversion gives empty text. The caller returns that as it is and does not try the
    // next candidate.
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0) return {};
    const std::unique_ptr<unsigned char, OpenSslMemFree> owned(utf8);
    return Zarvena::text::utf8ToUtf16(
        std::string(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length)));
}

const ASN1_STRING* firstOf(const X509_NAME* name, int nid) {
    // Only the first occurrence of the attribute is used.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) return nullptr;
    return X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
}

std::optional<std::u16string> altNameEmail(const X509* certificate) {
    const std::unique_ptr<GENERAL_NAMES, GeneralNamesFree> names(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
    if (!names) {
        ERR_clear_error();  // a malformed extension is as good as none here
        return std::nullopt;
    }
    for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
        // Only the first e-mail entry is taken; entries of other kinds are passed over.
        if (name->type == GEN_EMAIL) return toUtf16(name->d.rfc822Name);
    }
    return std::nullopt;
}

}  // namespace

std::u16string subjectDisplayName(const X509* certificate) {
    const X509_NAME* name = X509_get_subject_name(certificate);
    // The order of preference: the first attribute present wins, even if its text is empty.
    static constexpr std::array<int, 4> preferred{NID_commonName, NID_organizationalUnitName, NID_organizationName,
                                                  NID_pkcs9_emailAddress};
    for (const int nid : preferred) {
        if (const ASN1_STRING* value = firstOf(name, nid)) return toUtf16(value);
    }
    if (auto email = altNameEmail(certificate)) return *email;
    // The last resort takes the first entry whatever its type.
    if (X509_NAME_entry_count(name) > 0) return toUtf16(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, 0)));
    // A subject name with no entries gives empty text.
    return {};
}

}  // namespace zv::host
