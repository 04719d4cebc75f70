#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "pki/certificates/Certificate.h"

namespace zv::util {

// The certificate file a user hands to the console program, in any of the
// encodings people save certificates in: DER; base64 with or without a PEM
// header; the same text as UTF-8 with a byte-order mark, or as UTF-16 (either
// byte order) with or without one. Failures raise BatchError.
class CertificateFileDecoder {
public:
    // The DER bytes the content stands for:
    //   EF BB BF ...   the rest is 8-bit text
    //   FF FE ...      the rest is UTF-16LE text
    //   FE FF ...      the rest is UTF-16BE text (odd length: E_INVALIDARG)
    //   the first 16-bit unit other than tab, line feed, carriage return and
    //   space is "M" or "-" (UTF-16LE) or its byte swap (UTF-16BE): the whole
    //   content is UTF-16 text of that order
    //   the first byte other than white space is "M" or "-": 8-bit text
    //   anything else: DER as it is
    // Text: white space dropped; a text starting with "-" is a PEM block, of
    // which only the body counts (no header and body: E_FAIL); the body is
    // base64, its other characters ("=", ...) skipped.
    static std::vector<std::uint8_t> decode(std::span<const std::uint8_t> content);

    // Reads and decodes the file and parses the certificate. A file that
    // cannot be read raises the system error as an HRESULT; one larger than
    // kMaxFileSize ERROR_FILE_TOO_LARGE; a short read 0x80070026; a content
    // that is no certificate CRYPT_E_ASN1_BADTAG.
    static pki::Certificate read(const std::filesystem::path& path);

    static constexpr std::size_t kMaxFileSize = 16u << 20;

    // The base64 decoding of the rules above.
    static std::vector<std::uint8_t> base64(std::string_view text);
};

}  // namespace zv::util
