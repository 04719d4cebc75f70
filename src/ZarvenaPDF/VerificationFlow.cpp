/*
 * Answers the host's three signature-validation requests through the core. ValidateSignature
 * verifies the signature over the signed data and leaves its findings as keys in the request's
 * result and properties dictionaries. ShowValidationDialog and ShowPropertiesDialog later read
 * those keys back to fill the core's dialogs. The engine's certificate, when set, is used in place
 * of the host's first certificate. Host memory for a time-stamp token moves into the properties
 * dictionary only once the core has filled it, and is released on every other path.
 */
#include "ZarvenaPDF/VerificationFlow.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ZarvenaPDF/ChunkFeeder.h"
#include "ZarvenaPDF/DictText.h"
#include "ZarvenaPDF/NoteChannels.h"
#include "ZarvenaPDF/StatusText.h"
#include "contracts/MessageCodes.h"
#include "zvlib/WinError.h"

namespace zv::plugin {
namespace {

// The signer's certificate to verify against: the one the engine holds, else
// the host's "0".
std::vector<std::uint8_t> signerCertificate(PluginState& state, CHandlerEngine& engine, const ZvDict* certificates) {
    // A two-call size protocol: the call without a buffer yields the size, the second call fills
    // the vector, and the vector is cut to the size the second call reports.
    if (engine.certificate != nullptr) {
        std::uint32_t size = 0;
        if (!state.core->GetEncodedCertificate(engine.certificate, nullptr, &size)) return {};
        std::vector<std::uint8_t> bytes(size);
        if (!state.core->GetEncodedCertificate(engine.certificate, bytes.data(), &size)) return {};
        bytes.resize(size);
        return bytes;
    }
    const auto binary = state.hostApi().getBinary(certificates, "0");
    if (!binary) return {};
    return std::vector<std::uint8_t>(binary->begin(), binary->end());
}

// Host memory given back unless a dictionary took it.
struct HostBuffer {
    IHostApi& host;
    void* memory = nullptr;
    ~HostBuffer() {
        if (memory != nullptr) host.release(memory);
    }
    // Hands the memory on and clears the pointer, so the destructor releases nothing that a
    // dictionary now owns.
    void* take() { return std::exchange(memory, nullptr); }
};

}  // namespace

void VerificationFlow::ValidateSignature(ZvValidateRequest& request) {
    IHostApi& host = state_.hostApi();
    zv::core::IPdfCore& core = *state_.core;
    // Without certificates, data, signature or a "0" entry, nothing is verified and the result
    // dictionary is left unwritten.
    if (request.certificates == nullptr || request.data == nullptr || request.signature == nullptr ||
        host.dictCount(request.certificates) == 0 || !host.dictKnown(request.certificates, "0"))
        return;
    const std::vector<std::uint8_t> certificate = signerCertificate(state_, engine_, request.certificates);
    if (certificate.empty()) return;

    zv::core::VerifyContext* context = nullptr;
    core.CreateVerifyContext(&context);
    Zarvena::CStringProxy timeText;
    std::int32_t cadesType = -1;
    // step carries both the system error and the core's message code; each later stage runs only
    // while both are zero.
    CoreStep step;
    step.systemError =
        core.BeginVerify(certificate.data(), static_cast<std::uint32_t>(certificate.size()), request.signature,
                         request.signatureLength, context, &timeText, &cadesType, &step.messageCode);

    HostBuffer token{host};
    std::uint32_t tokenLength = 0;
    bool tokenRead = false;
    // A time-stamp token is fetched only after a successful BeginVerify that reported a time text.
    // The first call yields its length, and the second fills host memory of exactly that length.
    if (step.systemError == 0 && step.messageCode == 0 && !timeText.empty()) {
        step.systemError = core.GetTimestampToken(context, nullptr, &tokenLength, &step.messageCode);
        if (step.systemError == 0 && step.messageCode == 0) {
            token.memory = host.allocate(tokenLength);
            if (token.memory == nullptr) {
                // A failed allocation is recorded as an out-of-memory step, which also skips
                // feeding the data below.
                step = CoreStep{Zarvena::win::ERROR_NOT_ENOUGH_MEMORY, zv::core::MsgMemory};
            } else {
                step.systemError = core.GetTimestampToken(context, static_cast<std::uint8_t*>(token.memory),
                                                          &tokenLength, &step.messageCode);
                tokenRead = step.systemError == 0 && step.messageCode == 0;
            }
        }
    }

    // result stays default-constructed when any step fails, so the keys below are still written,
    // holding a fresh VerifyResult's values.
    zv::core::VerifyResult result;
    if (step.systemError == 0 && step.messageCode == 0) {
        // feedChunks passes the signed data to UpdateVerify piece by piece, flagging the last
        // piece as final, and its returned step replaces the current one.
        step = feedChunks(host, request.data, [&](const std::uint8_t* data, std::uint32_t length, bool final) {
            CoreStep s;
            s.systemError = core.UpdateVerify(context, data, length, final ? 1 : 0, &s.messageCode);
            return s;
        });
        if (step.systemError == 0 && step.messageCode == 0) core.GetVerifyResult(context, &result);
    }

    // A failure becomes an alert note built from the catalogue text of its message code and the
    // system error; only a non-empty note text is stored under errorMessage.
    if (step.systemError != 0 || step.messageCode != 0) {
        const CAlertNote note =
            MakeAlertNote(state_, step.messageCode, catalogueText(state_, static_cast<std::uint32_t>(step.messageCode)),
                          true, step.systemError);
        if (!note.text().empty()) host.putText(request.result, "errorMessage", host.textFromWide(note.text()));
    }
    // These keys carry the same names as ResultValues' fields; cadesType stays -1 when BeginVerify
    // did not set it.
    host.putInt(request.result, "digest", result.DigestValidity);
    host.putInt(request.result, "trustFlags", result.TrustFlags);
    host.putInt(request.result, "id", result.SignatureValidity);
    host.putInt(request.result, "idFull", result.IdentityStatus);
    host.putInt(request.result, "cadesType", cadesType);

    // Only a token the core has copied out: the host must never see bytes
    // that were allocated but not filled.
    if (tokenRead) {
        // Only an identity status of 14 adds Trusted_M to the properties.
        if (result.IdentityStatus == 14) host.putBool(request.properties, "Trusted_M", true);
        // take passes ownership of the token memory to the dictionary, so the HostBuffer
        // destructor leaves it alone.
        host.putBinary(request.properties, "timestampBinary", token.take(), tokenLength);
        host.putString(request.properties, "timestampTime", timeText.str());
    }

    // The CAdES type is also published to the host's script as an unsigned decimal, so -1 appears
    // there as 4294967295.
    host.runScript("VerifiedCadesType = \"" + std::to_string(static_cast<std::uint32_t>(cadesType)) + "\";");
    // The context is destroyed only after the result and the token have been read out of it.
    core.DestroyVerifyContext(context);
}

void VerificationFlow::ShowValidationDialog(ZvValidationDialogRequest& request) {
    IHostApi& host = state_.hostApi();
    const ZvWindow parent = host.modalParent(host.activeDocument());
    // Kind 5 builds the short status text. When the core's dialog returns true, the host is asked
    // to go on to the properties dialog.
    const StatusText status = BuildStatusText(state_, request.result, 5, false);
    if (state_.core->ShowValidationStatus(parent, status.statusCode, Zarvena::CWStringProxy(status.text)))
        request.showProperties = 1;
}

void VerificationFlow::ShowPropertiesDialog(ZvPropertiesDialogRequest& request) {
    IHostApi& host = state_.hostApi();
    // An answer of 0 covers every early return below.
    request.answer = 0;
    const ZvWindow parent = host.modalParent(host.activeDocument());

    std::vector<std::uint8_t> certificates;
    std::vector<std::uint32_t> lengths;
    {
        // Certificates are read from a copy of the dictionary under keys "0", "1" and so on up to
        // its count; the copy is destroyed on every path out of this block.
        ZvDict* copy = host.copyDict(request.certificates);
        const std::int32_t count = copy != nullptr ? host.dictCount(copy) : 0;
        bool missing = copy == nullptr;
        for (std::int32_t i = 0; i < count && !missing; ++i) {
            const auto value = host.getBinary(copy, std::to_string(i).c_str());
            // A missing or empty certificate ends the dialog with a not-found alert rather than
            // showing a partial chain.
            if (!value || value->empty()) {
                missing = true;
                break;
            }
            // The certificates are joined into one byte run with a separate length for each, the
            // form ShowSignatureProperties takes; running out of memory shows a memory alert
            // instead.
            try {
                certificates.insert(certificates.end(), value->begin(), value->end());
                lengths.push_back(static_cast<std::uint32_t>(value->size()));
            } catch (const std::bad_alloc&) {
                if (copy != nullptr) host.destroyDict(copy);
                ShowAlertNote(state_, CAlertNote(catalogueText(state_, zv::core::MsgMemory)));
                return;
            }
        }
        if (copy != nullptr) host.destroyDict(copy);
        if (missing) {
            ShowAlertNote(state_, CAlertNote(catalogueText(state_, zv::core::MsgCertificateNotFound)));
            return;
        }
    }

    const StatusText status = BuildStatusText(state_, request.result, 6, true);
    const auto token = host.getBinary(request.properties, "timestampBinary");

    // With a time-stamp token, the stamped time saved by ValidateSignature is shown. Without one,
    // the signature's M date is formatted, and catalogue text 235 is used when neither gives a
    // time.
    std::u16string signingTime;
    if (token) {
        signingTime = dictStringWide(host, request.properties, "timestampTime").value_or(std::u16string());
    } else if (const auto m = dictStringWide(host, request.signatureInfo, "M")) {
        signingTime = formatSigningTime(*m);
    }
    if (signingTime.empty()) signingTime = catalogueText(state_, 235);
    // Any missing signature-info key shows catalogue text 234.
    const auto info = [&](const char* key) {
        return dictStringWide(host, request.signatureInfo, key).value_or(catalogueText(state_, 234));
    };

    // The six texts are passed in this order: signer, signing time, location, contact, reason,
    // error message.
    const std::array<Zarvena::CWStringProxy, 6> texts{
        Zarvena::CWStringProxy(status.signerName), Zarvena::CWStringProxy(signingTime),
        Zarvena::CWStringProxy(info("Location")),  Zarvena::CWStringProxy(info("ContactInfo")),
        Zarvena::CWStringProxy(info("Reason")),    Zarvena::CWStringProxy(status.errorMessage)};
    std::int32_t action = 0;
    std::int32_t messageCode = 0;
    // The token, when present, goes to the dialog with its own length; the action the dialog
    // returns becomes the host's answer.
    state_.core->ShowSignatureProperties(parent, certificates.data(), static_cast<std::uint32_t>(certificates.size()),
                                         lengths.data(), static_cast<std::uint32_t>(lengths.size()),
                                         token ? token->data() : nullptr,
                                         token ? static_cast<std::uint32_t>(token->size()) : 0, texts.data(),
                                         status.statusCode, Zarvena::CWStringProxy(status.text), &action, &messageCode);
    request.answer = action;
}

}  // namespace zv::plugin
