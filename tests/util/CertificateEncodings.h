/*
 * Builds one self-signed certificate and re-encodes its DER bytes in several text and binary
 * forms, so tests can feed the same certificate through each form. selfSignedCertificate makes the
 * DER; base64, pem and utf16 are layered on it to build the other forms. kEncodings pairs each
 * form with a test name for parameterized tests, which expect decoding to give back the original
 * DER.
 */
#pragma once

// A certificate in the encodings people save certificates in, for the
// decoder and the command-line tests.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace utiltest {

// A self-signed EC certificate, DER, valid from now + `from` to now + `to`
// seconds.
inline std::string selfSignedCertificate(long from = 0, long to = 86400) {
    // A new key is generated on every call, so two calls yield different certificates.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    // The value 2 denotes an X.509 version 3 certificate.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 0x2A);
    // The offsets are seconds from now; for example, (-3 * 86400, -86400) gives a certificate
    // valid from three days ago to one day ago, which is already expired.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), from);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), to);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Util"), -1, -1, 0);
    // Setting the issuer to the subject name, with the same key signing it, makes the certificate
    // self-signed.
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    X509_sign(cert.get(), key.get(), EVP_sha256());
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert.get(), &der);
    std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

inline std::string base64(const std::string& bytes, std::size_t lineLength = 64) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t column = 0;
    auto put = [&](char c) {
        // A line break is inserted before the character that would exceed lineLength, so the text
        // never ends with a break; a lineLength of 0 gives a single line.
        if (lineLength != 0 && column == lineLength) {
            out += '\n';
            column = 0;
        }
        out += c;
        ++column;
    };
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = static_cast<unsigned char>(bytes[i]);
        const std::uint32_t b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        put(table[(v >> 18) & 63]);
        put(table[(v >> 12) & 63]);
        // Missing bytes count as zero, and their characters become '='; for example, two bytes
        // give three characters plus "=", and one byte gives two plus "==".
        put(i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=');
        put(i + 2 < bytes.size() ? table[v & 63] : '=');
    }
    return out;
}

inline std::string pem(const std::string& der) {
    return "-----BEGIN CERTIFICATE-----\n" + base64(der) + "\n-----END CERTIFICATE-----\n";
}

// Each byte is widened to a 16-bit unit with a zero high byte, so only ASCII input keeps its text.
inline std::string utf16(const std::string& ascii, bool bigEndian, bool withBom) {
    std::string out;
    if (withBom) out += bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (const char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

struct Encoding {
    const char* name;
    std::string (*make)(const std::string& der);
};

inline const Encoding kEncodings[] = {
    {"Der", [](const std::string& d) { return d; }},
    {"Pem", [](const std::string& d) { return pem(d); }},
    {"PemCrlfIndented",
     [](const std::string& d) {
         std::string text;
         // The two spaces and "\r\n" are prepended, and then every '\n' becomes "\r\n", so the
         // text starts with "  \r\r\n".
         for (const char c : "  \r\n" + pem(d)) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return text;
     }},
    {"Base64WithoutHeader", [](const std::string& d) { return base64(d); }},
    {"Base64OneLine", [](const std::string& d) { return base64(d, 0); }},
    {"Utf8BomPem", [](const std::string& d) { return "\xEF\xBB\xBF" + pem(d); }},
    {"Utf16LeBom", [](const std::string& d) { return utf16(pem(d), false, true); }},
    {"Utf16LeNoBom", [](const std::string& d) { return utf16(pem(d), false, false); }},
    {"Utf16BeBom", [](const std::string& d) { return utf16(base64(d), true, true); }},
    {"Utf16BeNoBom", [](const std::string& d) { return utf16(pem(d), true, false); }},
};

}  // namespace utiltest
