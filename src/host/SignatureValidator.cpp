/*
 * Validates the signature fields of a document through the registered handlers. For each signed
 * field it checks the /ByteRange against the file, reads the CMS signature out of /Contents, and
 * hands the handler the signed bytes from the file on disk. It then adds the host's own icon
 * state, modification flag and handler texts to the result. Failures are recorded in each
 * ValidationOutcome's problem instead of thrown, so one bad field leaves the others validated.
 */
#include "host/SignatureValidator.h"

#include <fcntl.h>

#include "host/ByteRange.h"
#include "host/DataSource.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "host/HostText.h"
#include "host/OperationScope.h"
#include "host/PdfDocument.h"
#include "host/SignerCertificate.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

// Takes ownership of the handler's text so it is freed here; null reads as empty.
std::u16string takeText(ZvText* text) {
    std::unique_ptr<ZvText_> owned(text);
    return owned ? owned->text : std::u16string();
}

// A signature certifies the document when the catalogue's /Perms /DocMDP is the very same indirect
// object as the field's value; direct objects never match.
bool isCertifying(PdfDocument& document, QPDFObjectHandle value) {
    QPDFObjectHandle perms = document.qpdf().getRoot().getKey("/Perms");
    if (!perms.isDictionary()) return false;
    QPDFObjectHandle docMdp = perms.getKey("/DocMDP");
    return docMdp.isIndirect() && value.isIndirect() && docMdp.getObjGen() == value.getObjGen();
}

}  // namespace

// Trace: digest 6 or id 2 is invalid, and any digest other than 7 is unknown. Digest 7 with id 4,
// trustFlags 0xFFFF and idFull 14 is valid; digest 7 otherwise leaves identity unknown. Each has a
// modified variant. A missing id reads as 1, so digest 7 alone gives identity unknown.
std::int32_t SignatureValidator::iconState(const ZvDict_& result, bool modified) {
    const std::int32_t digest = result.getInt("digest").value_or(0);
    const std::int32_t id = result.getInt("id").value_or(1);
    const std::int32_t trust = result.getInt("trustFlags").value_or(0);
    const std::int32_t idFull = result.getInt("idFull").value_or(0);
    if (digest == 6 || id == 2) return modified ? IconInvalidModified : IconInvalid;
    if (digest != 7) return IconUnknown;
    if (id == 4 && trust == 0xFFFF && idFull == 14) return modified ? IconValidModified : IconValid;
    return modified ? IconIdentityUnknownModified : IconIdentityUnknown;
}

std::vector<ValidationOutcome> SignatureValidator::validateAll(PdfDocument& document) {
    std::vector<ValidationOutcome> out;
    std::vector<SignatureField> fields;
    try {
        // A failure here yields one outcome with only a problem and no field name.
        fields = document.signatureFields();
    } catch (const std::exception& e) {
        // A signature dictionary qpdf cannot parse (a /Contents that is not
        // hex, for one) is reported, not thrown at the caller.
        ValidationOutcome damaged;
        damaged.problem = std::string("damaged signature field: ") + e.what();
        out.push_back(std::move(damaged));
        return out;
    }
    for (SignatureField& field : fields)
        if (field.value.isDictionary()) out.push_back(validate(document, field));
    return out;
}

ValidationOutcome SignatureValidator::validate(PdfDocument& document, SignatureField field) {
    ValidationOutcome outcome;
    outcome.fieldName = field.name;
    QPDFObjectHandle value = field.value;
    if (QPDFObjectHandle filter = value.getKey("/Filter"); filter.isName()) outcome.filter = filter.getName().substr(1);
    outcome.certifying = isCertifying(document, value);
    try {
        // The range is checked against the file size before anything is read.
        const ByteRange range = ByteRange::check(value.getKey("/ByteRange"), document.fileSize());
        QPDFObjectHandle contents = value.getKey("/Contents");
        if (!contents.isString()) throw HostError(Zarvena::win::ERROR_INVALID_DATA, "/Contents is not a string");
        const std::string bytes = contents.getStringValue();
        // The file is reopened by path so the handler reads the bytes on disk; O_CLOEXEC keeps the
        // descriptor out of child processes.
        Zarvena::UniqueFd fd(::open(document.path().c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) throw HostError(Zarvena::win::ERROR_OPEN_FAILED, document.path().string() + ": cannot be read");
        range.checkGap(fd.get(), bytes);
        const std::string signature = bytes.substr(0, derLength(bytes));
        // Bytes after the signed range mean the document changed after signing.
        outcome.modified = range.coveredEnd() < document.fileSize();

        // The handler is looked up by the field's /Filter name; a field without one gets the first
        // registered handler.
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
        // The data source covers the two signed spans given as offset and length pairs, skipping
        // the gap that holds /Contents.
        ZvDataSource_ data = ZvDataSource_::ofFile(fd.get(), {{range.values[0], range.values[1]}, {range.values[2], range.values[3]}});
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
            // The operation is begun in its own block so that it ends before the outcome is
            // examined.
            OperationScope operation(record, document.asDoc());
            operation.begin(ZV_OP_VALIDATE, nullptr, false);
            answer = record->ValidateSignature(record->engine, &request);
        }
        // A read failure wins over whatever the handler answered.
        if (data.failed()) {
            outcome.problem = "the signed bytes could not be read";
            return outcome;
        }
        // Only an answer of 1 counts; otherwise the handler's "exception" text, if it offers one,
        // becomes the error message.
        if (answer != 1) {
            if (record->GetTextProperty != nullptr)
                outcome.errorMessage = takeText(record->GetTextProperty(record->engine, "exception", 0));
            outcome.problem = "the handler failed to validate the signature";
            return outcome;
        }
        // handled is set only when the handler put a digest verdict in the result.
        outcome.handled = outcome.result->values.count("digest") != 0;
        outcome.cadesType = outcome.result->getInt("cadesType").value_or(-1);
        outcome.sigIconState = iconState(*outcome.result, outcome.modified);
        // The host's icon state, signer name and modification flag are written into the result
        // after the handler's entries, under ADBE and mod.
        ZvDict_& adbe = outcome.result->putDict("ADBE");
        adbe.putInt("sigIconState", outcome.sigIconState);
        if (!outcome.signerName.empty()) adbe.putText("signerName", outcome.signerName);
        outcome.result->putBool("mod", outcome.modified);
        if (auto message = outcome.result->getText("errorMessage")) outcome.errorMessage = *message;
        // The status text is the handler's text of kind 1, with kind 5 appended on a new line when
        // non-empty.
        if (record->GetValidationText != nullptr) {
            outcome.statusText = takeText(record->GetValidationText(outcome.result.get(), 1));
            const std::u16string detail = takeText(record->GetValidationText(outcome.result.get(), 5));
            if (!detail.empty()) outcome.statusText += u"\n" + detail;
        }
    } catch (const HostError& e) {
        outcome.problem = e.what();
    } catch (const std::exception& e) {
        // HostError messages stand alone, while other exceptions are labelled as a damaged
        // signature.
        outcome.problem = std::string("damaged signature: ") + e.what();
    }
    return outcome;
}

}  // namespace zv::host
