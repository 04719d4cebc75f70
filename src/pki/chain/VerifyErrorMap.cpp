/*
 * Turns one OpenSSL verification error into a single TrustStatus bit by sorting the errors into
 * groups: validity dates, signature, untrusted root, incomplete chain, loop, key usage,
 * extensions, policy, basic constraints, name constraints and weak keys. X509_V_OK alone gives 0,
 * and any code not listed falls to TrustIsPartialChain.
 */
#include "pki/chain/VerifyErrorMap.h"

#include <openssl/x509_vfy.h>

#include "pki/chain/TrustStatus.h"

namespace zv::pki::chain {

std::uint32_t trustStatusOfVerifyError(int error) {
    switch (error) {
        case X509_V_OK:
            return TrustNoError;

        // The dates are outside the validity period, or the date fields cannot be parsed; both
        // cases count as not time valid.
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
            return TrustIsNotTimeValid;

        // An issuer key that cannot be decoded, or an algorithm that cannot be used, also counts
        // as an invalid signature, since the signature cannot be checked.
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
        case X509_V_ERR_NO_ISSUER_PUBLIC_KEY:
        case X509_V_ERR_UNSUPPORTED_SIGNATURE_ALGORITHM:
        case X509_V_ERR_SIGNATURE_ALGORITHM_MISMATCH:
        case X509_V_ERR_SIGNATURE_ALGORITHM_INCONSISTENCY:
            return TrustIsNotSignatureValid;

        // A complete chain whose self-signed top is not a trusted root.
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_REJECTED:
            return TrustIsUntrustedRoot;

        // The chain stops at a certificate whose issuer is nowhere to be found.
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_CHAIN_TOO_LONG:
        case X509_V_ERR_SUBJECT_ISSUER_MISMATCH:
        case X509_V_ERR_AKID_SKID_MISMATCH:
        case X509_V_ERR_AKID_ISSUER_SERIAL_MISMATCH:
            return TrustIsPartialChain;

        // OpenSSL found the same certificate twice along one path.
        case X509_V_ERR_PATH_LOOP:
            return TrustIsCyclic;

        // Purpose and key-usage failures share the one usage bit.
        case X509_V_ERR_INVALID_PURPOSE:
        case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
        case X509_V_ERR_KEYUSAGE_NO_CRL_SIGN:
        case X509_V_ERR_KEYUSAGE_NO_DIGITAL_SIGNATURE:
            return TrustIsNotValidForUsage;

        case X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION:
        case X509_V_ERR_INVALID_EXTENSION:
        case X509_V_ERR_UNSUPPORTED_EXTENSION_FEATURE:
            return TrustInvalidExtension;

        // Policy errors are reported as invalid policy constraints.
        case X509_V_ERR_INVALID_POLICY_EXTENSION:
        case X509_V_ERR_NO_EXPLICIT_POLICY:
            return TrustInvalidPolicyConstraints;

        // CA flag, path-length and keyCertSign mismatches are all basic-constraint errors.
        case X509_V_ERR_INVALID_CA:
        case X509_V_ERR_INVALID_NON_CA:
        case X509_V_ERR_PATH_LENGTH_EXCEEDED:
        case X509_V_ERR_PATHLEN_INVALID_FOR_NON_CA:
        case X509_V_ERR_PATHLEN_WITHOUT_KU_KEY_CERT_SIGN:
        case X509_V_ERR_KU_KEY_CERT_SIGN_INVALID_FOR_NON_CA:
            return TrustInvalidBasicConstraints;

        // Permitted and excluded violations get separate bits, so a caller can tell a name outside
        // the permitted subtrees from one inside an excluded subtree.
        case X509_V_ERR_PERMITTED_VIOLATION:
            return TrustHasNotPermittedNameConstraint;
        case X509_V_ERR_EXCLUDED_VIOLATION:
            return TrustHasExcludedNameConstraint;
        // Constraints that OpenSSL cannot evaluate count as unsupported rather than as violated.
        case X509_V_ERR_SUBTREE_MINMAX:
        case X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE:
        case X509_V_ERR_UNSUPPORTED_CONSTRAINT_SYNTAX:
        case X509_V_ERR_UNSUPPORTED_NAME_SYNTAX:
            return TrustHasNotSupportedNameConstraint;

        // Keys that are too small and digests that are too weak are both reported as a weak
        // signature.
        case X509_V_ERR_EE_KEY_TOO_SMALL:
        case X509_V_ERR_CA_KEY_TOO_SMALL:
        case X509_V_ERR_CA_MD_TOO_WEAK:
            return TrustHasWeakSignature;

        default:
            return TrustIsPartialChain;
    }
}

}  // namespace zv::pki::chain
