#pragma once

#include <cstdint>

#include "zvlib/Export.h"

namespace zv::host {

struct ValidationOutcome;

// Why a signature is not valid, from the most to the least serious.
enum class SignatureFault {
    None,
    Damaged,               // the signature as written is broken: /ByteRange, /Contents, its padding
    Altered,               // the signed bytes do not match the signature (digest 6, a bad value)
    ChangedAfterSigning,   // a later update changes what the signature does not permit
    AgainstCertification,  // a later update goes beyond the certified document's permission level
    Revoked,               // the signer's certificate is revoked
    Expired,               // the signer's certificate (or a time stamp's) is out of its validity
    Untrusted,             // no trusted chain, or another chain problem
    RevocationUnknown,     // the revocation status could not be found
    NotValidated,          // no handler validated it, or its answer says nothing either way
};

// The host's judgement of one validated signature, read from the handler's
// result keys ("digest", "id", "idFull", "trustFlags") and the host's own
// findings (damage, modification report).
struct ZV_EXPORT SignatureVerdict {
    SignatureFault fault = SignatureFault::NotValidated;
    const char* chainStatus = "error";         // "trusted", "untrusted", "expired", "revoked", "unknown", "error"
    const char* revocationStatus = "unknown";  // "good", "revoked", "unknown"

    bool valid() const { return fault == SignatureFault::None; }
    // What was signed is no longer what the file holds: the signature fails
    // a document whoever the required signer is.
    bool broken() const;
    // Nothing was found against the signature, but it could not be confirmed.
    bool undecided() const {
        return fault == SignatureFault::RevocationUnknown || fault == SignatureFault::NotValidated;
    }
};

ZV_EXPORT SignatureVerdict judgeSignature(const ValidationOutcome& outcome);

}  // namespace zv::host
