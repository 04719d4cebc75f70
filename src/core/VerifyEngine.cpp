/*
 * Runs a verification context through its calls: create, begin with the signer certificate and
 * detached signature, update with content, get the result, destroy. beginVerify decodes the
 * signature, sorts it into CAdES-BES, -T, X Long Type 1 or plain CMS, and stores the first
 * signature time stamp. getVerifyResult then takes the CAdES path, where the verifier's status
 * sets every field, or the plain path, which checks the signature and builds the chain with online
 * revocation. The state field enforces the order of calls, and failures set the last error as well
 * as returning it.
 */
#include "core/VerifyEngine.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "contracts/MessageCodes.h"
#include "core/InvalidUse.h"
#include "core/UserTrust.h"
#include "core/VerifyContext.h"
#include "core/VerifyResultTable.h"
#include "pki/PkiError.h"
#include "pki/cades/CadesError.h"
#include "pki/chain/ChainOptions.h"
#include "pki/chain/X509Ref.h"
#include "zvlib/BoundaryGuard.h"
#include "zvlib/LastError.h"
#include "zvlib/WinError.h"

namespace zv::core {
namespace {

namespace win = Zarvena::win;
using pki::cades::CadesError;
using pki::cades::CadesVerifier;
using pki::cades::TimeStampToken;

// Reports through the optional message code and the thread's last error, and returns the error so
// callers can return it directly.
std::uint32_t failWith(std::int32_t* messageCode, MessageCode code, std::uint32_t error) {
    if (messageCode != nullptr) *messageCode = code;
    Zarvena::setLastError(error);
    return error;
}

// A failure the caller learns from the result alone.
std::uint32_t failWithoutMessage(std::uint32_t error) {
    Zarvena::setLastError(error);
    return error;
}

void copyFields(const VerifyContext& context, VerifyResult& result) {
    result.DigestValidity = context.DigestValidity;
    result.TrustFlags = context.TrustFlags;
    result.SignatureValidity = context.SignatureValidity;
    result.IdentityStatus = context.IdentityStatus;
}

void setFields(VerifyContext& context, const VerifyResult& fields) {
    context.DigestValidity = fields.DigestValidity;
    context.TrustFlags = fields.TrustFlags;
    context.SignatureValidity = fields.SignatureValidity;
    context.IdentityStatus = fields.IdentityStatus;
}

// The form of signer 0 and its time stamp; the message's failures as
// BeginVerify reports them.
std::uint32_t detectType(VerifyContext& context, const CadesVerifier& message, std::int32_t* messageCode) {
    std::int32_t type = CadesNone;
    try {
        // Forms are tested from the most complete down, and the first match wins.
        if (message.isType(CadesXLongType1)) {
            type = CadesXLongType1;
        } else if (message.isType(CadesT)) {
            type = CadesT;
        } else {
            // BES and unrecognized signatures keep no time stamp and return at once.
            context.cadesType = message.isType(CadesBes) ? CadesBes : CadesNone;
            return 0;
        }
    } catch (const CadesError& e) {
        // A classification failure returns the decoder's code without a message code.
        return failWithoutMessage(e.code());
    }

    std::vector<std::vector<std::uint8_t>> tokens;
    try {
        tokens = message.signatureTimeStamps();
    } catch (const CadesError&) {
        // Time stamps that cannot be read make it a plain CMS signature.
        return 0;
    }
    try {
        // Only the first time stamp is kept; one that cannot be imported as a token fails
        // BeginVerify with MsgTimestampIncorrect.
        context.timeStamp.emplace(TimeStampToken::import(tokens.front()));
    } catch (const CadesError& e) {
        return failWith(messageCode, MsgTimestampIncorrect, e.code());
    }
    // cadesType is set only after the stamp imports, so a T-type signature with unreadable stamps
    // stays CadesNone and goes the plain path.
    context.cadesType = type;
    return 0;
}

std::uint32_t beginIn(std::span<const std::uint8_t> certificate, std::span<const std::uint8_t> signature,
                      VerifyContext& context, Zarvena::CStringProxy* timestampTime, std::int32_t* messageCode) {
    // Nothing of an earlier, failed BeginVerify on this context may remain.
    context.timeStamp.reset();
    // Reset as well so that a failure reports CadesNone through beginVerify's out parameter.
    context.cadesType = CadesNone;
    std::unique_ptr<CadesVerifier> message;
    try {
        message = std::make_unique<CadesVerifier>(signature);
    } catch (const CadesError& e) {
        return failWith(messageCode, MsgSignatureNotAdded, e.code());
    } catch (const std::bad_alloc&) {
        // bad_alloc is rethrown so beginVerify's guard reports it as memory, not as a missing
        // decoder.
        throw;
    } catch (const std::exception&) {
        // The decoder itself is not there (no GOST engine, ...).
        return failWith(messageCode, MsgMessageNotOpened, win::NTE_FAIL);
    }
    if (const std::uint32_t failed = detectType(context, *message, messageCode); failed != 0) return failed;

    try {
        // The certificate is decoded after the signature, so when both are bad the signature's
        // failure is the one reported.
        context.certificate = pki::Certificate::decode(certificate);
    } catch (const pki::PkiError& e) {
        return failWith(messageCode, MsgCertificateContext, e.code());
    }
    // The verifier is stored only after every step succeeded; on failure the state stays
    // VerifyCreated and beginVerify may be called again.
    context.message = std::move(message);

    // The time is written only when a stamp was found, in local time as generalized time without
    // microseconds.
    if (context.timeStamp && timestampTime != nullptr) {
        *timestampTime = context.timeStamp->time().utcToLocal().getGeneralizedTimeTrimMicroseconds();
    }
    context.state = VerifyOpen;
    return 0;
}

// The CAdES path: the component's status decides every field.
bool verifyCades(VerifyContext& context) {
    const CadesOutcome outcome = zv::guardBoundary(
        [&] {
            // Loaded per verification so store changes count; unchanged stores reuse the kept
            // parse.
            const UserTrust trust = UserTrust::load();
            const pki::cades::CadesVerification verification = context.message->verify(
                context.cadesType, trust.chains(), trust.timeStampTrust(), context.certificate.encoding());
            // The outcome is also told whether the verifier's signer certificate is byte-for-byte
            // the one given to BeginVerify.
            return cadesOutcome(verification.status, verification.signerCertificate == context.certificate.encoding());
        },
        [](const zv::BoundaryFailure&) { return cadesFailureOutcome(); });
    setFields(context, outcome.fields);
    return outcome.success;
}

// The plain CMS path: the signature with the given certificate, then its
// chain now, with online revocation of every element but the root.
bool verifyPlain(VerifyContext& context) {
    // A check that could not be made is an "other" failure below.
    const std::uint32_t check =
        zv::guardOr(win::NTE_FAIL, [&] { return context.message->verifySignature(context.certificate.encoding()); });
    VerifyResult fields;
    // A passed check gives SignatureValidity 3 and DigestValidity 7; a bad signature or hash
    // mismatch gives 2 and 6; any other failure, including the NTE_FAIL of a thrown check, gives 2
    // and 3.
    fields.SignatureValidity = check == 0 ? 3 : 2;
    fields.DigestValidity =
        check == 0 ? 7 : (check == win::NTE_BAD_SIGNATURE || check == win::CRYPT_E_HASH_VALUE ? 6 : 3);
    fields.TrustFlags = 0;
    fields.IdentityStatus = 0;
    zv::guardBoundary(
        [&] {
            const UserTrust trust = UserTrust::load();
            pki::ChainOptions options;
            // Revocation is checked online for every element except the root.
            options.revocation = pki::RevocationScope::ChainExcludeRoot;
            const pki::ChainResult chain =
                trust.chains().build(pki::X509Ref::fromDer(context.certificate.encoding()), {}, options);
            // The chain's error status is applied together with whether the signature check
            // passed.
            applyChainStatus(fields, chain.errorStatus, check == 0);
        },
        // No chain: the signature check's fields stand.
        [](const zv::BoundaryFailure&) {});
    setFields(context, fields);
    // The plain path reports true whatever the outcome; the outcome is in the fields.
    return true;
}

}  // namespace

bool createVerifyContext(VerifyContext** context) {
    // A null out pointer is accepted and nothing is created.
    if (context == nullptr) return true;
    *context = zv::guardOr<VerifyContext*>(nullptr, [] { return std::make_unique<VerifyContext>().release(); });
    return true;
}

std::uint32_t beginVerify(const std::uint8_t* certificate, std::uint32_t certificateLength,
                          const std::uint8_t* signature, std::uint32_t signatureLength, VerifyContext* context,
                          Zarvena::CStringProxy* timestampTime, std::int32_t* cadesType, std::int32_t* messageCode) {
    // Cleared first so that success leaves 0 in it.
    if (messageCode != nullptr) *messageCode = 0;
    std::uint32_t result = 0;
    // A context can be begun only from VerifyCreated; empty certificate or signature buffers count
    // as misuse.
    if (context == nullptr || context->state != VerifyCreated || certificate == nullptr || certificateLength == 0 ||
        signature == nullptr || signatureLength == 0) {
        result = invalidUse(messageCode);
    } else {
        // The decoder's own failures are reported inside; what escapes is memory or not opened.
        result = zv::guardBoundary<zv::NoErrorClass>(
            [&] {
                return beginIn({certificate, certificateLength}, {signature, signatureLength}, *context, timestampTime,
                               messageCode);
            },
            [&](const zv::BoundaryFailure& failure) {
                return failWith(messageCode,
                                failure.kind == zv::FailureKind::OutOfMemory ? MsgMemory : MsgMessageNotOpened,
                                failure.code);
            },
            {win::E_OUTOFMEMORY, win::NTE_FAIL});
    }
    // Reported on failure too; after beginIn ran it is CadesNone, and on invalid use it is
    // whatever the context already held.
    if (cadesType != nullptr && context != nullptr) *cadesType = context->cadesType;
    return result;
}

std::uint32_t getTimestampToken(VerifyContext* context, std::uint8_t* buffer, std::uint32_t* length,
                                std::int32_t* messageCode) {
    if (context == nullptr || length == nullptr) return invalidUse(messageCode);
    if (!context->timeStamp) return failWith(messageCode, MsgTimestampIncorrect, win::TSP_E_NO_STAMP);
    const std::vector<std::uint8_t>& token = context->timeStamp->encoding();
    const auto size = static_cast<std::uint32_t>(token.size());
    // A null buffer is a size query: only the length is written.
    if (buffer == nullptr) {
        *length = size;
        return 0;
    }
    // The buffer must be exactly the token's size: larger gives NTE_BAD_LEN, smaller
    // ERROR_INSUFFICIENT_BUFFER, and *length is left unchanged either way.
    if (*length > size) return failWith(messageCode, MsgTimestampIncorrect, win::NTE_BAD_LEN);
    if (*length < size) return failWith(messageCode, MsgTimestampIncorrect, win::ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, token.data(), token.size());
    return 0;
}

std::uint32_t updateVerify(VerifyContext* context, const std::uint8_t* data, std::uint32_t length, std::uint8_t,
                           std::int32_t* messageCode) {
    // Any state past VerifyCreated with a decoded message accepts content, VerifyDone included.
    if (context == nullptr || data == nullptr || context->state == VerifyCreated || !context->message)
        return invalidUse(messageCode);
    // Anything but the decoder's own failure counts as memory.
    return zv::guardBoundary<CadesError>(
        [&] {
            context->message->update({data, length});
            context->state = VerifyContentGiven;
            return std::uint32_t{0};
        },
        [&](const zv::BoundaryFailure& failure) { return failWith(messageCode, MsgContentNotAdded, failure.code); },
        {win::E_OUTOFMEMORY, win::E_OUTOFMEMORY});
}

bool getVerifyResult(VerifyContext* context, VerifyResult* result) {
    if (context == nullptr) return false;
    bool verified = false;
    // Without any content given nothing is verified, and the initial fields (DigestValidity 2,
    // TrustFlags 0, SignatureValidity 1, IdentityStatus 0) are copied out with false.
    if (context->state >= VerifyContentGiven) {
        // Set before verifying; a later call, being at VerifyDone, verifies again.
        context->state = VerifyDone;
        const bool cades =
            context->cadesType == CadesBes || context->cadesType == CadesT || context->cadesType == CadesXLongType1;
        // CadesNone, the plain CMS case, takes the plain path.
        verified = cades ? verifyCades(*context) : verifyPlain(*context);
    }
    if (result != nullptr) copyFields(*context, *result);
    return verified;
}

bool destroyVerifyContext(VerifyContext* context) {
    if (context != nullptr) {
        // The state is marked just before the unique_ptr deletes the context at the end of this
        // block.
        context->state = VerifyDestroyed;
        const std::unique_ptr<VerifyContext> owned(context);
    }
    return true;
}

}  // namespace zv::core
