/*
 * Validates signature fields. The host first checks what it can itself, then passes the signed
 * bytes to the handler named in /Filter and adds its own keys to the handler's result. validate is
 * the path for one field: byte range and /Contents checks, modification analysis, the signer
 * certificate, the handler call inside an OperationScope, then the icon state and the status
 * texts. validateAll runs validate once per distinct signature and copies the outcome to later
 * fields holding the same one. iconState maps the handler's result numbers, and the modification
 * report, to an icon.
 */
#include "host/validation/SignatureValidator.h"

#include <fcntl.h>

#include <map>
#include <optional>
#include <tuple>

#include "host/Host.h"
#include "host/HostError.h"
#include "host/document/ByteRange.h"
#include "host/document/DataSource.h"
#include "host/document/PdfDocument.h"
#include "host/document/SignerCertificate.h"
#include "host/plugins/HostText.h"
#include "host/plugins/OperationScope.h"
#include "host/validation/VerificationTexts.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

// Takes ownership of the handler's text so that it is deleted here. A null pointer gives an empty
// string.
std::u16string takeText(ZvText* text) {
    std::unique_ptr<ZvText_> owned(text);
    return owned ? owned->text : std::u16string();
}

bool isCertifying(PdfDocument& document, QPDFObjectHandle value) {
    QPDFObjectHandle perms = document.qpdf().getRoot().getKey("/Perms");
    if (!perms.isDictionary()) return false;
    QPDFObjectHandle docMdp = perms.getKey("/DocMDP");
    // Only a reference to the very object that /Perms /DocMDP names counts. A direct value, or a
    // copy with equal content, never certifies.
    return docMdp.isIndirect() && value.isIndirect() && docMdp.getObjGen() == value.getObjGen();
}

// What makes two fields hold the same signature: one signature dictionary, or
// the same signed range and value.
struct SameSignature {
    std::map<QPDFObjGen, std::size_t> byObject;
    // The key is the unparsed /ByteRange plus the raw /Contents bytes. In both maps the value is
    // an index into validateAll's output.
    std::map<std::tuple<std::string, std::string>, std::size_t> byBytes;

    static std::tuple<std::string, std::string> bytesOf(QPDFObjectHandle value) {
        QPDFObjectHandle range = value.getKey("/ByteRange");
        QPDFObjectHandle contents = value.getKey("/Contents");
        // A missing or wrongly typed entry gives an empty tuple. validateAll never matches such a
        // value by bytes, because its /Contents part is empty.
        if (!range.isArray() || !contents.isString()) return {};
        return {range.unparse(), contents.getStringValue()};
    }
};

}  // namespace

ValidationOutcome ValidationOutcome::copyFor(std::string otherField) const {
    ValidationOutcome copy;
    copy.fieldName = std::move(otherField);
    copy.filter = filter;
    copy.handled = handled;
    copy.problem = problem;
    copy.damaged = damaged;
    copy.byteRange = byteRange;
    copy.coversWholeFile = coversWholeFile;
    copy.signingTime = signingTime;
    copy.timeStampTime = timeStampTime;
    // result and properties are owned pointers, so each copy gets its own clone instead of sharing
    // the first field's dictionaries.
    copy.result = result->clone();
    copy.properties = properties->clone();
    copy.signerCertificate = signerCertificate;
    copy.signerName = signerName;
    copy.modified = modified;
    copy.modification = modification;
    copy.certifying = certifying;
    copy.sigIconState = sigIconState;
    copy.cadesType = cadesType;
    copy.statusText = statusText;
    copy.errorMessage = errorMessage;
    return copy;
}

std::int32_t SignatureValidator::iconState(const ZvDict_& result, bool modified, const ModificationReport& report) {
    const std::int32_t icon = iconState(result, modified);
    // A permitted change keeps the icon from the handler's result, which still reflects modified.
    if (report.allowed) return icon;
    // A change the signature does not permit is not a matter of trust: the
    // document is no longer what was signed.
    return IconInvalidModified;
}

std::int32_t SignatureValidator::iconState(const ZvDict_& result, bool modified) {
    const std::int32_t digest = result.getInt("digest").value_or(0);
    const std::int32_t id = result.getInt("id").value_or(1);
    const std::int32_t trust = result.getInt("trustFlags").value_or(0);
    const std::int32_t idFull = result.getInt("idFull").value_or(0);
    // The handler's numbers are taken as they stand, and missing keys default to digest 0, id 1,
    // trustFlags 0 and idFull 0. Digest 6 or id 2 gives invalid, and any digest other than 7 gives
    // unknown. Digest 7 with id 4, trustFlags 0xFFFF and idFull 14 gives valid, and anything else
    // gives identity unknown. modified picks the Modified variant where there is one.
    if (digest == 6 || id == 2) return modified ? IconInvalidModified : IconInvalid;
    if (digest != 7) return IconUnknown;
    if (id == 4 && trust == 0xFFFF && idFull == 14) return modified ? IconValidModified : IconValid;
    return modified ? IconIdentityUnknownModified : IconIdentityUnknown;
}

std::vector<ValidationOutcome> SignatureValidator::validateAll(PdfDocument& document) {
    std::vector<ValidationOutcome> out;
    std::vector<SignatureField> fields;
    try {
        fields = document.signatureFields();
    } catch (const std::exception& e) {
        // A signature dictionary qpdf cannot parse (a /Contents that is not
        // hex, for one) is reported, not thrown at the caller.
        ValidationOutcome damaged;
        damaged.problem = std::string("damaged signature field: ") + e.what();
        damaged.damaged = true;
        out.push_back(std::move(damaged));
        return out;
    }
    SameSignature seen;
    for (SignatureField& field : fields) {
        // Fields without a signature dictionary produce no outcome, so the output indices do not
        // follow the field list.
        if (!field.value.isDictionary()) continue;
        const auto bytes = SameSignature::bytesOf(field.value);
        std::optional<std::size_t> earlier;
        if (field.value.isIndirect()) {
            if (auto it = seen.byObject.find(field.value.getObjGen()); it != seen.byObject.end()) earlier = it->second;
        }
        // The byte key is tried only when no shared object matched and /Contents is not empty.
        if (!earlier && !std::get<1>(bytes).empty()) {
            if (auto it = seen.byBytes.find(bytes); it != seen.byBytes.end()) earlier = it->second;
        }
        if (earlier) {
            // The stored index names the outcome of the first field with this signature. The copy
            // reuses that validation, so the handler is not called again.
            out.push_back(out[*earlier].copyFor(field.name));
            // Only the dictionary /Perms names certifies, not a copy of it.
            out.back().certifying = isCertifying(document, field.value);
            continue;
        }
        out.push_back(validate(document, field));
        // Both keys are recorded, so a later field can match by the same object or by the same
        // bytes.
        if (field.value.isIndirect()) seen.byObject.emplace(field.value.getObjGen(), out.size() - 1);
        if (!std::get<1>(bytes).empty()) seen.byBytes.emplace(bytes, out.size() - 1);
    }
    return out;
}

ValidationOutcome SignatureValidator::validate(PdfDocument& document, SignatureField field) {
    ValidationOutcome outcome;
    outcome.fieldName = field.name;
    QPDFObjectHandle value = field.value;
    // substr(1) drops the name's leading slash: /X becomes X.
    if (QPDFObjectHandle filter = value.getKey("/Filter"); filter.isName()) outcome.filter = filter.getName().substr(1);
    outcome.certifying = isCertifying(document, value);
    if (QPDFObjectHandle m = value.getKey("/M"); m.isString()) outcome.signingTime = m.getStringValue();
    try {
        ByteRange range;
        std::string signature;
        // The file is opened before the inner try, so an unreadable file sets problem but not
        // damaged.
        Zarvena::UniqueFd fd(::open(document.path().c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) throw HostError(Zarvena::win::ERROR_OPEN_FAILED, document.path().string() + ": cannot be read");
        try {
            // These steps check the signature as stored. Any failure marks it damaged and is
            // rethrown to the outer handlers, which fill problem.
            range = ByteRange::check(value.getKey("/ByteRange"), document.fileSize());
            QPDFObjectHandle contents = value.getKey("/Contents");
            if (!contents.isString()) throw HostError(Zarvena::win::ERROR_INVALID_DATA, "/Contents is not a string");
            const std::string bytes = contents.getStringValue();
            range.checkGap(fd.get(), bytes);
            signature = signatureValue(bytes);
        } catch (const std::exception&) {
            // The signature as written is broken: no handler could make it valid.
            outcome.damaged = true;
            throw;
        }
        outcome.byteRange = range.values;
        // A covered end below the file size means later bytes exist. A 5000-byte file whose range
        // ends at 4200 is modified, and analyseModifications classifies those 800 bytes.
        outcome.modified = range.coveredEnd() < document.fileSize();
        outcome.coversWholeFile = !outcome.modified;
        outcome.modification = analyseModifications(document, range.coveredEnd());

        // Damage and modification are already recorded when no handler is found, so the outcome
        // still reports them.
        ZvHandlerRecord* record = host_.handler(outcome.filter);
        if (record == nullptr || record->ValidateSignature == nullptr) {
            outcome.problem = "no handler named " + outcome.filter + " is registered";
            return outcome;
        }
        const SignerCertificate signer = SignerCertificate::fromCms(signature);
        outcome.signerCertificate = signer.der;
        outcome.signerName = signer.displayName;
        auto certificates = std::make_unique<ZvDict_>();
        if (!signer.der.empty()) certificates->putBinary("0", signer.der.data(), signer.der.size());
        // The data source reads only the two signed ranges from the open descriptor.
        ZvDataSource_ data =
            ZvDataSource_::ofFile(fd.get(), {{range.values[0], range.values[1]}, {range.values[2], range.values[3]}});
        ZvValidateRequest request{};
        request.size = sizeof request;
        request.signature = reinterpret_cast<const std::uint8_t*>(signature.data());
        request.signatureLength = static_cast<std::uint32_t>(signature.size());
        request.certificates = certificates.get();
        request.result = outcome.result.get();
        request.properties = outcome.properties.get();
        request.data = &data;
        std::int32_t answer = -1;
        {
            // The scope covers only the handler call and ends before the results are read.
            OperationScope operation(record, document.asDoc());
            operation.begin(ZV_OP_VALIDATE, nullptr, false);
            answer = record->ValidateSignature(record->engine, &request);
        }
        // A read failure in the data source is checked before the handler's answer, because the
        // handler then saw incomplete data.
        if (data.failed()) {
            outcome.problem = "the signed bytes could not be read";
            return outcome;
        }
        if (answer != 1) {
            if (record->GetTextProperty != nullptr)
                outcome.errorMessage = takeText(record->GetTextProperty(record->engine, "exception", 0));
            outcome.problem = "the handler failed to validate the signature";
            return outcome;
        }
        // handled means the handler wrote a digest key. cadesType falls back to none when the key
        // is absent.
        outcome.handled = outcome.result->values.count("digest") != 0;
        outcome.cadesType = outcome.result->getInt("cadesType").value_or(CadesFormNone);
        // The host's keys are added after the handler's. ADBE carries the icon state and the
        // signer's name, and mod tells whether bytes follow the range.
        outcome.sigIconState = iconState(*outcome.result, outcome.modified, outcome.modification);
        ZvDict_& adbe = outcome.result->putDict("ADBE");
        adbe.putInt("sigIconState", outcome.sigIconState);
        if (!outcome.signerName.empty()) adbe.putText("signerName", outcome.signerName);
        outcome.result->putBool("mod", outcome.modified);
        if (auto message = outcome.result->getText("errorMessage")) outcome.errorMessage = *message;
        if (auto stamped = outcome.properties->getString("timestampTime")) outcome.timeStampTime = *stamped;
        if (record->GetValidationText != nullptr) {
            // The kind 1 text comes first. The kind 5 text follows on a new line when it is not
            // empty.
            outcome.statusText = takeText(record->GetValidationText(outcome.result.get(), 1));
            const std::u16string detail = takeText(record->GetValidationText(outcome.result.get(), 5));
            if (!detail.empty()) outcome.statusText += u"\n" + detail;
        }
        // A change that is not permitted adds a line in the host's language, so the text agrees
        // with the invalid icon forced above.
        if (!outcome.modification.allowed) {
            if (!outcome.statusText.empty()) outcome.statusText += u"\n";
            outcome.statusText += modificationLine(host_.options().language, outcome.modification);
        }
    } catch (const HostError& e) {
        // HostError texts are used as they are. Other exceptions get a prefix that reports the
        // signature as damaged.
        outcome.problem = e.what();
    } catch (const std::exception& e) {
        outcome.problem = std::string("damaged signature: ") + e.what();
    }
    return outcome;
}

}  // namespace zv::host
