// The certificate file a user hands to zvpdfutil: the encoding rules (DER,
// base64, PEM, UTF-8 and UTF-16 text with or without a byte-order mark)
// and the certificate parse after them, over hostile bytes.

#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "pki/certificates/Certificate.h"
#include "util/CertificateFileDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> der;
    try {
        der = zv::util::CertificateFileDecoder::decode(std::span<const std::uint8_t>(data, size));
    } catch (const std::exception&) {
        return 0;  // refused with its code, as the program reports it
    }
    try {
        const zv::pki::Certificate certificate = zv::pki::Certificate::decode(der);
        (void)certificate.publicKeyAlgorithmOid();
        (void)certificate.thumbprint();
    } catch (const std::exception&) {}
    return 0;
}
