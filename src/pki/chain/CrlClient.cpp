#include "pki/chain/CrlClient.h"

#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "pki/chain/Asn1Time.h"
#include "pki/chain/RevocationError.h"
#include "pki/openssl/OpenSslError.h"
#include "zvlib/WinError.h"

namespace zv::pki::chain {
namespace win = Zarvena::win;
namespace {

[[noreturn]] void fail(std::uint32_t code, const std::string& what) {
    throw RevocationError(code, withOpenSslErrors(what));
}

bool looksLikePem(std::span<const std::uint8_t> bytes) {
    static constexpr char kBegin[] = "-----BEGIN";
    const auto start = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t c) { return !std::isspace(c); });
    const auto left = static_cast<std::size_t>(bytes.end() - start);
    return left >= sizeof kBegin - 1 && std::memcmp(&*start, kBegin, sizeof kBegin - 1) == 0;
}

}  // namespace

std::shared_ptr<const CrlData> CrlClient::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    auto data = std::make_shared<CrlData>();
    if (looksLikePem(bytes)) {
        BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        if (!bio) return nullptr;
        data->crl.reset(PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr));
        if (!data->crl) return nullptr;
        const int length = i2d_X509_CRL(data->crl.get(), nullptr);
        if (length <= 0) return nullptr;
        data->der.resize(static_cast<std::size_t>(length));
        unsigned char* p = data->der.data();
        if (i2d_X509_CRL(data->crl.get(), &p) != length) return nullptr;
    } else {
        const unsigned char* p = bytes.data();
        data->crl.reset(d2i_X509_CRL(nullptr, &p, static_cast<long>(bytes.size())));
        if (!data->crl) return nullptr;
        data->der.assign(bytes.data(), p);
    }
    return data;
}

std::shared_ptr<const CrlData> CrlClient::fetch(const std::string& url) const {
    std::vector<std::uint8_t> body;
    try {
        body = http_.get(url);
    } catch (const HttpError& e) {
        throw revocationErrorOf(e);
    }
    auto data = decode(body);
    if (!data) fail(win::OCSP_E_BAD_RESPONSE, url + ": not a CRL");
    return data;
}

CertStatus CrlClient::judge(X509_CRL* crl, X509* cert, X509* issuer, std::time_t at, std::time_t now) {
    if (X509_NAME_cmp(X509_CRL_get_issuer(crl), X509_get_subject_name(issuer)) != 0) {
        fail(win::OCSP_E_UNTRUSTED, "the CRL is not the certificate issuer's");
    }
    // A delta CRL lists only recent changes: read alone, it would call
    // certificates revoked earlier good.
    if (X509_CRL_get_ext_by_NID(crl, NID_delta_crl, -1) >= 0) fail(win::OCSP_E_BAD_RESPONSE, "a delta CRL");
    if ((X509_get_key_usage(issuer) & KU_CRL_SIGN) == 0) fail(win::OCSP_E_UNTRUSTED, "the issuer may not sign CRLs");
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    if (key == nullptr || X509_CRL_verify(crl, key) != 1)
        fail(win::OCSP_E_BAD_SIGNATURE, "the CRL's signature is not valid");
    if (!isCurrent(X509_CRL_get0_lastUpdate(crl), X509_CRL_get0_nextUpdate(crl), at, now)) {
        fail(win::OCSP_E_STALE, "the CRL is not current");
    }
    X509_REVOKED* entry = nullptr;
    if (X509_CRL_get0_by_cert(crl, &entry, cert) == 1 && entry != nullptr) {
        const auto when = asn1ToTime(X509_REVOKED_get0_revocationDate(entry));
        return when && *when > at ? CertStatus::Good : CertStatus::Revoked;
    }
    return CertStatus::Good;
}

}  // namespace zv::pki::chain
