/*
 * Carries one signature through the handler in two host requests, which share the CHandlerEngine.
 * GetSigProperties fills the engine with the certificate, form, timestamp settings and password.
 * These come either from the core's certificate dialog or from the script's parameters. It then
 * builds the appearance and puts the certificate chain into the host's dictionary. GetSigValue
 * then reads those values, runs BeginSign, the streamed UpdateSign calls and FinishSign on the
 * worker thread, and clears the certificate and the appearance. Properties must therefore come
 * before the value.
 */
#include "ZarvenaPDF/SigningFlow.h"

#include <cmath>
#include <cstring>
#include <string>

#include "ZarvenaPDF/ChunkFeeder.h"
#include "ZarvenaPDF/CustomAppearance.h"
#include "ZarvenaPDF/DictText.h"
#include "ZarvenaPDF/NoteChannels.h"
#include "ZarvenaPDF/RunOnWorker.h"
#include "ZarvenaPDF/StatutoryAppearance.h"
#include "ZarvenaPDF/WidgetGeometry.h"
#include "contracts/MessageCodes.h"
#include "zvlib/CBlob.h"

namespace zv::plugin {
namespace {

using zv::core::CadesBes;
using zv::core::CadesT;
using zv::core::CadesXLongType1;

// appearanceType value in oCustomAppearance that selects the custom layout builder.
constexpr std::int32_t kCustomLayout = 16;
// Written as the request's appearance "type" whenever an appearance was built.
constexpr char kAppearanceName[] = "ZarvenaAP";

// "cadesType" as the script gave it, truncated. A value that is no number
// reads as 0 (the form is then not defined); one outside the integers has
// no form at all.
std::optional<std::int32_t> scriptCadesType(IHostApi& host, const ZvDict* parameters) {
    // No value, or no number, gives 0. Truncation goes toward zero: 2.9 gives 2 and -0.5 gives 0.
    const std::optional<double> number = host.getNumber(parameters, "cadesType");
    if (!number) return 0;
    const double truncated = std::trunc(*number);
    // NaN and infinities stay non-finite after trunc. A value such as 3e9 is outside int32. Both
    // give nullopt.
    if (!std::isfinite(truncated) || truncated < -2147483648.0 || truncated > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(truncated);
}

// Wipes a copy of the password once the worker is done with it.
struct SecretCopy {
    std::u16string text;
    ~SecretCopy() {
        // The volatile pointer keeps the compiler from dropping the zeroing stores of a string
        // that is about to be destroyed.
        volatile char16_t* p = text.data();
        for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    }
};

}  // namespace

void SigningFlow::report(std::int32_t catalogueCode, bool asAlert) {
    ReportNote(state_, CAlertNote(catalogueText(state_, static_cast<std::uint32_t>(catalogueCode))), asAlert);
}

bool SigningFlow::chooseInteractively(std::string& logoPath) {
    IHostApi& host = state_.hostApi();
    ZvDoc* document = host.activeDocument();
    // A modal parent is asked for only when there is a document; either one missing ends the
    // choice with the no-document alert.
    const ZvWindow parent = document != nullptr ? host.modalParent(document) : 0;
    if (document == nullptr || parent == 0) {
        ShowAlertNote(state_, CAlertNote(catalogueText(state_, zv::core::MsgNoDocument)));
        return false;
    }
    Zarvena::CWStringProxy address;
    Zarvena::CStringProxy logo;
    std::int32_t messageCode = 0;
    // The core writes the store, certificate, form and appearance type straight into the engine,
    // and the timestamp address and logo into local proxies.
    const std::uint32_t result =
        state_.core->SelectCertificate(parent, &engine_.certificateStore, &engine_.certificate, &address,
                                       &engine_.cadesType, &engine_.appearanceType, &logo, &messageCode);
    if (messageCode != 0 || result != 0) {
        ShowAlertNote(state_,
                      MakeAlertNote(state_, messageCode, catalogueText(state_, static_cast<std::uint32_t>(messageCode)),
                                    true, result));
        return false;
    }
    // A BES form turns the timestamp off, and the T and X Long Type 1 forms turn it on with the
    // dialog's address. Any other form leaves the earlier timestamp settings as they were.
    if (engine_.cadesType == CadesBes) {
        engine_.useTsp = 0;
    } else if (engine_.cadesType == CadesT || engine_.cadesType == CadesXLongType1) {
        engine_.useTsp = 1;
        engine_.tspAddress = address.str();
    }
    logoPath = logo.str();
    return true;
}

bool SigningFlow::readScriptParameters(const ZvDict* parameters) {
    IHostApi& host = state_.hostApi();
    // Without a cadesType key the engine keeps its earlier form and timestamp settings.
    if (host.dictKnown(parameters, "cadesType")) {
        const std::optional<std::int32_t> type = scriptCadesType(host, parameters);
        if (type) engine_.cadesType = *type;
        // An optional compares equal to 0 only when it holds 0. A nullopt type fails each test
        // here and below, so an out-of-range value ends with the not-supported error and leaves
        // engine_.cadesType unchanged.
        if (type == 0) {
            SetScriptErrorInfo(state_, CAlertNote(u"Формат подписи не определен."));
            return false;
        }
        if (type == CadesT || type == CadesXLongType1) {
            // For timestamped forms the server comes only from "timeStamp"; without it the
            // timestamp is off.
            if (host.dictKnown(parameters, "timeStamp")) {
                engine_.useTsp = 1;
                engine_.tspAddress = dictWide(host, parameters, "timeStamp").value_or(std::u16string());
            } else {
                engine_.useTsp = 0;
            }
        } else if (type != CadesBes) {
            SetScriptErrorInfo(state_, CAlertNote(u"Указанный формат подписи не поддерживается."));
            return false;
        }
    }
    // The password is replaced only when the script gives one; a value that cannot be read becomes
    // an empty password.
    if (host.dictKnown(parameters, "password"))
        engine_.setPassword(dictWide(host, parameters, "password").value_or(std::u16string()));
    return true;
}

bool SigningFlow::buildAppearance(ZvSigPropertiesRequest& request, const std::string& dialogLogoPath) {
    IHostApi& host = state_.hostApi();
    const WidgetGeometry field = widgetGeometry(host, request.widget);
    float width = host.floatFromFixed(field.width);
    float height = host.floatFromFixed(field.height);
    // On a page turned a quarter turn the builders get the sides swapped: a 200 by 50 widget is
    // built as 50 by 200.
    if (field.pageRotation == 90 || field.pageRotation == 270) std::swap(width, height);

    bool built = false;
    // When a custom appearance is allowed, only the script's oCustomAppearance counts and the
    // dialog's appearance type is ignored. Otherwise only a statutory dialog choice builds
    // anything.
    if (engine_.customAppearanceAllowed != 0) {
        const ZvDict* custom = host.getDict(request.parameters, "oCustomAppearance");
        if (custom != nullptr) {
            const std::optional<std::int32_t> type = host.getInt(custom, "appearanceType");
            // A known appearanceType other than 1 picks the builder. An absent type, or type 1,
            // falls back to a custom layout when "textFields" is present. A known type that is not
            // an integer builds nothing.
            if (host.dictKnown(custom, "appearanceType") && type != 1) {
                if (type == zv::core::AppearanceStatutory) {
                    const std::string logo = dictPath(host, custom, "logoFile").value_or(std::string());
                    // A failed statutory build does not stop the signing; it only leaves the
                    // appearance unnamed.
                    built = BuildStatutoryAppearance(engine_.appearance, *state_.core, engine_.certificate, width,
                                                     height, logo.c_str()) != 0;
                } else if (type == kCustomLayout) {
                    if (!BuildCustomAppearance(state_, engine_.appearance, engine_.certificate, request.parameters))
                        return false;
                    built = true;
                }
            } else if (host.dictKnown(custom, "textFields")) {
                if (!BuildCustomAppearance(state_, engine_.appearance, engine_.certificate, request.parameters))
                    return false;
                built = true;
            }
        }
    } else if (engine_.appearanceType == zv::core::AppearanceStatutory) {
        built = BuildStatutoryAppearance(engine_.appearance, *state_.core, engine_.certificate, width, height,
                                         dialogLogoPath.c_str()) != 0;
    }
    // The signature still goes on when no appearance was built; only then is the type left unset.
    if (built && request.appearance != nullptr) host.putString(request.appearance, "type", kAppearanceName);
    return true;
}

bool SigningFlow::fillCertificateList(ZvDict* certificates) {
    IHostApi& host = state_.hostApi();
    zv::core::IPdfCore& core = *state_.core;
    // Errors go out as alerts in the dialog path and to the script otherwise.
    const bool asAlert = engine_.interactive != 0;
    std::uint32_t size = 0;
    // The first call passes no buffer and only asks the size of the encoded certificate.
    if (!core.GetEncodedCertificate(engine_.certificate, nullptr, &size)) {
        report(zv::core::MsgCertificateIncorrect, asAlert);
        return false;
    }
    void* encoding = host.allocate(size);
    if (encoding == nullptr) {
        report(zv::core::MsgMemory, asAlert);
        return false;
    }
    if (!core.GetEncodedCertificate(engine_.certificate, static_cast<std::uint8_t*>(encoding), &size)) {
        host.release(encoding);
        report(zv::core::MsgCertificateIncorrect, asAlert);
        return false;
    }
    // The buffer is handed to the host's dictionary and is not released here.
    host.putBinary(certificates, "0", encoding, size);

    Zarvena::CBlob chain;
    Zarvena::CBlob lengths;
    core.GetCertificateChain(engine_.certificate, &chain, &lengths);
    std::size_t offset = 0;
    // The lengths blob holds one 4-byte length per chain block in native byte order. A 10-byte
    // blob gives two entries, and its last two bytes are ignored.
    for (std::uint32_t i = 0; i < lengths.cbData() / 4; ++i) {
        std::uint32_t length = 0;
        std::memcpy(&length, lengths.bytes().data() + 4 * i, 4);
        // The blocks may come over the broker's channel: never read past them.
        if (length > chain.cbData() - offset) break;
        void* copy = host.allocate(length);
        // A failed allocation ends the list early, but the certificates already added stay and the
        // call still succeeds.
        if (copy == nullptr) break;
        if (length != 0) std::memcpy(copy, chain.bytes().data() + offset, length);
        host.putBinary(certificates, std::to_string(i).c_str(), copy, length);
        offset += length;
    }
    return true;
}

void SigningFlow::GetSigProperties(ZvSigPropertiesRequest& request) {
    std::string dialogLogoPath;
    if (engine_.interactive != 0) {
        if (!chooseInteractively(dialogLogoPath)) return;
    } else if (!readScriptParameters(request.parameters)) {
        return;
    }
    // A script that gave no usable certificate ends here with nothing reported.
    if (engine_.certificate == nullptr) return;
    if (!buildAppearance(request, dialogLogoPath)) return;
    if (!fillCertificateList(request.certificates)) return;

    const bool alerts = engine_.showAlerts != 0;
    // Alerts select dialog mode 2 and mark the host's dialog as shown; otherwise the mode is 1 and
    // the dialog is not shown.
    request.dialogMode = alerts ? 2 : 1;
    request.hostDialogShown = alerts ? 1 : 0;
    // For a statutory appearance the core may also suppress the host's window.
    if (engine_.appearanceType == zv::core::AppearanceStatutory) {
        std::uint8_t show = 0;
        state_.core->GetShowHostWindow(&show);
        if (show == 0) request.hostDialogShown = 0;
    }
}

void SigningFlow::GetSigValue(ZvSigValueRequest& request) {
    IHostApi& host = state_.hostApi();
    zv::core::IPdfCore& core = *state_.core;
    request.length = 0;
    // A request that does not compute only asks how large the signature will be.
    if (request.compute == 0) {
        std::uint32_t size = 0;
        core.GetSignatureSize(&size);
        request.length = size;
        return;
    }
    if (request.data == nullptr) return;

    // With alerts off, the core gets no parent window.
    const ZvWindow parent = engine_.showAlerts != 0 ? host.modalParent(host.activeDocument()) : 0;
    zv::core::SignContext* context = nullptr;
    core.CreateSignContext(&context);

    // The worker reads only copies made here.
    const zv::core::CertificateHandle certificate = engine_.certificate;
    const std::uint8_t interactive = engine_.interactive;
    zv::core::SignOptions options;
    options.tspAddress = Zarvena::CWStringProxy(engine_.tspAddress);
    options.tspUser = Zarvena::CWStringProxy(engine_.tspUser);
    options.tspPassword = Zarvena::CWStringProxy(engine_.tspPassword);
    options.useTsp = engine_.useTsp;
    options.tspAuthentication = engine_.tspAuthentication;
    // The password copy is wiped when this function returns, after every worker call has finished.
    SecretCopy pin{engine_.password};
    const std::int32_t cadesType = engine_.cadesType;

    CoreStep failure;
    bool failed = false;
    Zarvena::CBlob signature;
    CoreStep step = RunOnWorker(host, [&] {
        CoreStep s;
        s.systemError =
            core.BeginSign(certificate, pin.text.c_str(), parent, interactive, options, context, &s.messageCode);
        return s;
    });
    if (step.systemError != 0) {
        failure = step;
        failed = true;
    } else {
        // The last chunk and the signature go in one hand-over.
        step = feedChunks(host, request.data, [&](const std::uint8_t* data, std::uint32_t length, bool final) {
            // Only the final round has the wait cursor restored after each event round. That round
            // is the one that finishes the signature.
            return RunOnWorker(
                host,
                [&] {
                    CoreStep s;
                    s.systemError = core.UpdateSign(context, data, length, final ? 1 : 0, &s.messageCode);
                    // FinishSign runs only after the last UpdateSign succeeded. Its result
                    // replaces the update's result, so its message code also counts.
                    if (final && s.systemError == 0) {
                        s = CoreStep{};
                        s.systemError = core.FinishSign(context, cadesType, &signature, &s.messageCode);
                    }
                    return s;
                },
                final);
        });
        // An update fails by its system error; the signature by either.
        if (step.systemError != 0 || step.messageCode != 0) {
            failure = step;
            failed = true;
        }
    }

    // The certificate and appearance are released whether or not signing failed, so a new
    // signature has to start again with GetSigProperties.
    engine_.certificate = nullptr;
    engine_.appearance.ClearEntries();
    core.DestroySignContext(context);
    if (certificate != nullptr) core.FreeCertificate(certificate);

    const bool asAlert = engine_.showAlerts != 0;
    if (failed) {
        ReportNote(state_,
                   MakeAlertNote(state_, failure.messageCode,
                                 catalogueText(state_, static_cast<std::uint32_t>(failure.messageCode)), true,
                                 failure.systemError),
                   asAlert);
        return;
    }
    // The host takes the signature buffer through request.value; an empty signature still gets an
    // allocation.
    void* value = host.allocate(signature.cbData());
    if (value == nullptr) {
        report(zv::core::MsgMemory, asAlert);
        return;
    }
    if (signature.cbData() != 0) std::memcpy(value, signature.pbData(), signature.cbData());
    request.value = value;
    request.length = signature.cbData();
}

}  // namespace zv::plugin
