/*
 * Converts CMS messages between OpenSSL objects and DER bytes, turning each failure into a
 * CadesError that carries the text drained from OpenSSL's error queue.
 */
#include "pki/cades/CmsHandles.h"

#include "pki/cades/CadesError.h"
#include "pki/openssl/OpenSslError.h"
#include "zvlib/WinError.h"

namespace zv::pki::cades {

std::vector<std::uint8_t> encodeCms(CMS_ContentInfo* cms) {
    unsigned char* der = nullptr;
    const int len = i2d_CMS_ContentInfo(cms, &der);
    if (len <= 0) throw CadesError(Zarvena::win::NTE_FAIL, "the message cannot be encoded: " + drainOpenSslErrors());
    const OpenSslBuffer owned(der);
    return std::vector<std::uint8_t>(der, der + len);
}

CmsPtr decodeCms(std::span<const std::uint8_t> der) {
    const unsigned char* p = der.data();
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
    // Leftover bytes after the parsed message count as a failure too, so the input must be exactly
    // one ContentInfo.
    if (!cms || p != der.data() + der.size())
        throw CadesError(Zarvena::win::CRYPT_E_ASN1_BADTAG, "not a CMS message: " + drainOpenSslErrors());
    return cms;
}

}  // namespace zv::pki::cades
