#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contracts/CadesForm.h"
#include "contracts/HostTables.h"
#include "contracts/IconState.h"
#include "host/document/PdfDocument.h"
#include "host/plugins/HostDictionary.h"
#include "host/validation/ModificationAnalysis.h"
#include "zvlib/Export.h"

namespace zv::host {

class Host;

// The validation of one signature field.
struct ZV_EXPORT ValidationOutcome {
    std::string fieldName;
    std::string filter;                        // the signature dictionary's /Filter, without the slash
    bool handled = false;                      // a handler validated it
    std::string problem;                       // why the host could not hand it to the handler
    bool damaged = false;                      // the host found the signature itself broken (ranges, /Contents)
    std::array<std::uint64_t, 4> byteRange{};  // as checked; all zero when the range was refused
    bool coversWholeFile = false;              // the signed range ends at the end of the file
    std::string signingTime;                   // the signature dictionary's /M as written, else empty
    std::string timeStampTime;                 // the handler's signature time stamp time, else empty
    std::unique_ptr<ZvDict_> result = std::make_unique<ZvDict_>();
    std::unique_ptr<ZvDict_> properties = std::make_unique<ZvDict_>();
    std::vector<std::uint8_t> signerCertificate;
    std::u16string signerName;
    bool modified = false;            // bytes follow the signed range
    ModificationReport modification;  // what those bytes change, and whether the signature permits it
    bool certifying = false;          // the document's DocMDP signature
    std::int32_t sigIconState = IconUnknown;
    std::int32_t cadesType = CadesFormNone;  // a CadesForm
    std::u16string statusText;               // the handler's texts (kinds 1 and 5)
    std::u16string errorMessage;

    bool valid() const { return handled && (sigIconState == IconValid || sigIconState == IconValidModified); }
    // A copy for another field that holds the same signature.
    ValidationOutcome copyFor(std::string otherField) const;
};

// The validation road: for each signature field, the host checks the byte
// range, takes the signer's certificate from the CMS message, calls the
// handler that made the signature (its name in /Filter) with the signed
// bytes streamed from the file, and adds its own keys to the result:
// "ADBE" with "sigIconState" and "signerName", and "mod" when bytes follow
// the signed range. The updates appended after the signed range are
// classified (analyseModifications); a change the signature does not permit
// makes it invalid (IconInvalidModified) whatever the handler found.
class ZV_EXPORT SignatureValidator {
public:
    explicit SignatureValidator(Host& host) : host_(host) {}
    // One outcome per signed field, in field order. Fields that hold the
    // same signature (one /V dictionary, or the same /ByteRange and
    // /Contents) share one validation: the handler sees each signature once.
    std::vector<ValidationOutcome> validateAll(PdfDocument& document);
    ValidationOutcome validate(PdfDocument& document, SignatureField field);

    static std::int32_t iconState(const ZvDict_& result, bool modified);
    // The icon once the modification report is known: a change the
    // signature does not permit fails it.
    static std::int32_t iconState(const ZvDict_& result, bool modified, const ModificationReport& report);

private:
    Host& host_;
};

}  // namespace zv::host
