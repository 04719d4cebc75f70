#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/validation/SignatureValidator.h"
#include "zvlib/Export.h"

namespace zv::host {

class Host;
class PdfDocument;

// What showing one signature to the user came to.
struct ZV_EXPORT DisplayOutcome {
    std::string fieldName;
    std::string problem;       // why the handler's dialogs could not be shown; empty when they were
    bool statusShown = false;  // the handler's status dialog came up
    int validations = 0;       // how often the signature was validated
    // The properties dialog's answers in order: 0 closed, 1 validate
    // again, 3 view the signed version.
    std::vector<std::int32_t> answers;
    std::filesystem::path signedVersion;  // written when the user asked for it
    ValidationOutcome validation;         // the latest validation
};

// The user road of a signature: validated as SignatureValidator does, then
// the handler's status dialog; when the user asks for the properties, the
// handler's properties dialog with the same result, the signer's
// certificate and the signature dictionary's /M, /Location, /ContactInfo
// and /Reason. "Validate again" validates and shows the properties anew;
// "view the signed version" writes the file's bytes up to the end of the
// signature's byte range beside the document (or in the temporary folder
// when that folder takes no new file) and ends.
class ZV_EXPORT SignatureDisplay {
public:
    explicit SignatureDisplay(Host& host) : host_(host) {}
    // fieldName: fully qualified; empty: the document's first signed field.
    DisplayOutcome show(PdfDocument& document, const std::string& fieldName = {});

    // The revision a signature covers, in a new file named after the
    // document and the field; throws HostError when no file could be made.
    static std::filesystem::path writeSignedVersion(const std::filesystem::path& document, std::uint64_t end,
                                                    const std::string& fieldName);

private:
    Host& host_;
};

}  // namespace zv::host
