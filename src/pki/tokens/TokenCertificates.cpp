/*
 * Offers the signing certificates found on the present tokens and links a chosen one into a
 * certificate store. tokenSigningCertificates keeps only the certificates from listTokens that
 * have a visible key, decode, and carry a GOST key. linkTokenCertificate looks the chosen
 * certificate up again on its token and adds it to the store with its key link.
 */
#include "pki/tokens/TokenCertificates.h"

#include "pki/PkiError.h"
#include "pki/openssl/GostAlgorithms.h"
#include "pki/tokens/TokenCatalog.h"

namespace zv::pki {

std::vector<TokenSigningCertificate> tokenSigningCertificates() {
    std::vector<TokenEntry> tokens;
    try {
        tokens = listTokens();
    } catch (const PkiError&) {
        return {};  // no module: the file keys alone
    }
    std::vector<TokenSigningCertificate> found;
    for (const TokenEntry& token : tokens) {
        for (const TokenCertificate& onToken : token.certificates) {
            if (!onToken.keyVisible) continue;
            Certificate certificate;
            try {
                certificate = Certificate::decode(onToken.der);
            } catch (const PkiError&) {
                continue;
            }
            // A null digest OID means the key is not a GOST key, so the certificate is skipped.
            if (gostDigestOid(certificate.publicKeyAlgorithmOid()) == nullptr) continue;
            found.push_back({std::move(certificate), token.label, token.serial, onToken.id});
        }
    }
    return found;
}

Certificate linkTokenCertificate(CertStore& my, const TokenSigningCertificate& chosen) {
    // The serial number tells two tokens of one label apart.
    const LinkedTokenCertificate linked =
        tokenCertificate(chosen.tokenSerial.empty() ? chosen.tokenLabel : chosen.tokenSerial, chosen.id);
    // The returned certificate is the one the store gives back.
    return my.add(linked.der, linked.keyLink);
}

}  // namespace zv::pki
