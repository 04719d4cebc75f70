#include "core/SignEngine.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/MessageCodes.h"
#include "core/DialogBinding.h"
#include "core/InvalidUse.h"
#include "core/SignContext.h"
#include "core/SignerStanding.h"
#include "core/TspCredentials.h"
#include "core/UserTrust.h"
#include "pki/PkiError.h"
#include "pki/cades/CadesEnhancer.h"
#include "pki/cades/CadesError.h"
#include "pki/cades/CadesXLongEncoder.h"
#include "pki/keys/KeyError.h"
#include "pki/keys/PinPrompt.h"
#include "pki/openssl/GostAlgorithms.h"
#include "pki/tokens/TokenUri.h"
#include "pki/tsp/TspClient.h"
#include "pki/tsp/TspError.h"
#include "zvlib/BoundaryGuard.h"
#include "zvlib/LastError.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::core {
namespace {

namespace win = Zarvena::win;

std::uint32_t failWith(std::int32_t* messageCode, MessageCode code, std::uint32_t error) {
    if (messageCode != nullptr) *messageCode = code;
    Zarvena::setLastError(error);
    return error;
}

// What escapes a signing step: memory, else the signature failed.
constexpr zv::BoundaryCodes kSignCodes{win::NTE_NO_MEMORY, win::NTE_FAIL};

auto signFailure(std::int32_t* messageCode) {
    return [messageCode](const zv::BoundaryFailure& failure) {
        return failWith(messageCode, failure.kind == zv::FailureKind::OutOfMemory ? MsgMemory : MsgSignatureFailed,
                        failure.code);
    };
}

// bShowConfirmWnd = 1: the key layer may always show its prompts.
bool confirmWindowWanted() {
    Setting setting;
    return readSetting(registry::HiveId::CurrentUser, kProductKey, u"bShowConfirmWnd", setting, SettingKind::Number) &&
           setting.number == 1;
}

// The codes a signature's failure carries tell no file, address or time-out:
// the text goes to stderr, each text once per process (a batch tries a
// document twice and may fail many alike).
void reportOnce(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    const std::lock_guard<std::mutex> lock(mutex);
    if (reported.insert(text).second) std::fprintf(stderr, "zarvena: %s\n", text.c_str());
}

// A token's failure says more than its code: which token and what happened
// (not inserted, removed, PIN locked, wrong PIN and the tries left, ...).
void reportTokenFailure(const pki::PkiError& e) {
    if (dynamic_cast<const pki::KeyError*>(&e) != nullptr) reportOnce(e.what());
}

// Every road to a signature (the plug-in in the host or in the broker, the
// batch tools) asks for its time stamps here. Throws CadesError.
pki::tsp::TspService timeStampService(const SignContext& context) {
    pki::tsp::TspService service;
    service.url = Zarvena::text::utf16ToUtf8(context.tspAddress.str());
    service.useAuthentication = context.tspAuthentication != 0;
    service.user = Zarvena::text::utf16ToUtf8(context.tspUser.str());
    service.password = Zarvena::text::utf16ToUtf8(context.tspPassword.str());
    if (service.useAuthentication) return service;
    try {
        if (auto credentials = tspCredentialsFor(service.url)) {
            service.useAuthentication = true;
            service.user = std::move(credentials->user);
            service.password = std::move(credentials->password);
        }
    } catch (const pki::tsp::TspError& e) {
        reportOnce(e.what());
        throw pki::cades::CadesError(e.code(), e.what());
    }
    return service;
}

// CAdES-T, and on top of it CAdES-X Long Type 1. Throws CadesError.
std::vector<std::uint8_t> enhance(const SignContext& context, std::int32_t cadesType) {
    const pki::tsp::TspService service = timeStampService(context);
    const UserTrust trust = UserTrust::load();
    try {
        std::vector<std::uint8_t> message =
            pki::cades::addSignatureTimeStamp(context.encoded, service, trust.timeStampTrust());
        if (cadesType == CadesXLongType1) {
            message = pki::cades::addXLongType1(message, service, trust.timeStampTrust(), trust.chains());
        }
        return message;
    } catch (const pki::cades::CadesError& e) {
        reportOnce(e.what());
        throw;
    }
}

}  // namespace

bool createSignContext(SignContext** context) {
    if (context == nullptr) return true;
    *context = zv::guardOr<SignContext*>(nullptr, [] { return std::make_unique<SignContext>().release(); });
    return true;
}

std::uint32_t beginSign(CertificateHandle certificate, const char16_t* pin, WindowId parent, std::uint8_t interactive,
                        const SignOptions& options, SignContext* context, std::int32_t* messageCode) {
    if (certificate == nullptr || context == nullptr || context->state != SignCreated) return invalidUse(messageCode);
    return zv::guardBoundary<pki::PkiError>(
        [&]() -> std::uint32_t {
            // Always the certificate of this call: a context kept after a failed
            // BeginSign must not sign with the certificate of an earlier one.
            context->certificate = pki::Certificate::share(certificate);
            const pki::Certificate& cert = context->certificate;

            const char* digestOid = pki::gostDigestOid(cert.publicKeyAlgorithmOid());
            if (digestOid == nullptr) return failWith(messageCode, MsgNotGostCertificate, win::NTE_BAD_ALGID);
            context->digestOid = digestOid;

            // Before the key is opened (no PIN asked) and before any byte is
            // signed: a signature that would never verify is not made.
            switch (signerProblem(cert)) {
                case SignerProblem::None:
                    break;
                case SignerProblem::NotTimeValid:
                    return failWith(messageCode, MsgCertificateIncorrect, win::CERT_E_EXPIRED);
                case SignerProblem::Revoked:
                    return failWith(messageCode, MsgCertificateIncorrect, win::CRYPT_E_REVOKED);
            }

            const bool mayPrompt = interactive != 0 || confirmWindowWanted();
            if (mayPrompt) {
                pki::setPromptParentWindow(parent);
                offerDialogPinPrompt();
            }

            try {
                const std::u16string_view pinText = pin != nullptr ? std::u16string_view(pin) : std::u16string_view();
                context->key = pki::PrivateKey::openFor(cert, pki::KeyAccess{pinText, mayPrompt});
            } catch (const pki::PkiError& e) {
                if (cert.keyLink() && pki::TokenUri::isTokenLink(*cert.keyLink())) reportTokenFailure(e);
                return failWith(messageCode, MsgKeyContainer, e.code());
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // The GOST engine itself is missing or broken.
                return failWith(messageCode, MsgKeyContainer, win::NTE_PROVIDER_DLL_FAIL);
            }

            if (options.useTsp != 0) {
                context->tspAddress = options.tspAddress;
                context->tspUser = options.tspUser;
                context->tspPassword = options.tspPassword;
                context->useTsp = options.useTsp;
                context->tspAuthentication = options.tspAuthentication;
            }

            try {
                context->message =
                    std::make_unique<pki::cades::CadesBesEncoder>(cert.encoding(), context->key.get(), digestOid);
            } catch (const pki::cades::CadesError& e) {
                return failWith(messageCode, MsgSignatureFailed, e.code());
            }
            context->state = SignOpen;
            return 0;
        },
        signFailure(messageCode), kSignCodes);
}

std::uint32_t updateSign(SignContext* context, const std::uint8_t* data, std::uint32_t length, std::uint8_t final,
                         std::int32_t* messageCode) {
    if (context == nullptr || data == nullptr || (context->state != SignOpen && context->state != SignContentComplete))
        return invalidUse(messageCode);
    // After the final piece the message takes no more content.
    if (context->state == SignContentComplete) return failWith(messageCode, MsgSignatureFailed, win::CRYPT_E_MSG_ERROR);
    return zv::guardBoundary<pki::cades::CadesError>(
        [&] {
            context->message->update(std::span<const std::uint8_t>(data, length));
            if (final != 0) context->state = SignContentComplete;
            return std::uint32_t{0};
        },
        signFailure(messageCode), kSignCodes);
}

std::uint32_t finishSign(SignContext* context, std::int32_t cadesType, Zarvena::CBlob* signature,
                         std::int32_t* messageCode, ReservedSize reservedSize) {
    // A context signs once: a second FinishSign finds the message spent.
    if (context == nullptr || signature == nullptr || context->state != SignContentComplete)
        return invalidUse(messageCode);
    // The encoder's and the key layer's failures are reported inside.
    return zv::guardBoundary<zv::NoErrorClass>(
        [&]() -> std::uint32_t {
            std::vector<std::uint8_t> result;
            try {
                context->encoded = context->message->finish();
                context->state = SignEncoded;
                result = context->encoded;
                if (cadesType == CadesT || cadesType == CadesXLongType1) {
                    context->message.reset();
                    context->state = SignReopened;
                    result = enhance(*context, cadesType);
                }
            } catch (const pki::cades::CadesError& e) {
                return failWith(messageCode, MsgSignatureFailed, e.code());
            } catch (const pki::PkiError& e) {
                reportTokenFailure(e);  // only keys on tokens fail here with a KeyError
                return failWith(messageCode, MsgSignatureFailed, e.code());
            }

            const std::uint32_t reserved = reservedSize != nullptr ? reservedSize() : signatureSize();
            if (result.size() > reserved) {
                if (messageCode != nullptr) *messageCode = MsgSignatureTooLong;
                return Zarvena::getLastError();
            }
            if (result.empty()) {
                if (messageCode != nullptr) *messageCode = MsgSignatureLength;
                return Zarvena::getLastError();
            }
            signature->assign(result.data(), result.size());
            return 0;
        },
        signFailure(messageCode), kSignCodes);
}

bool destroySignContext(SignContext* context) {
    if (context == nullptr) return true;
    std::unique_ptr<SignContext> owned(context);
    owned->message.reset();
    owned->state = SignClosed;
    return true;
}

}  // namespace zv::core
