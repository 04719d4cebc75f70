#pragma once

#include <string>
#include <vector>

#include "host/validation/SignatureVerdict.h"

namespace zv::host {

struct ValidationOutcome;

// One signature as the verification report shows it.
struct ReportedSignature {
    const ValidationOutcome* outcome = nullptr;
    SignatureVerdict verdict;
    std::u16string reason;  // empty when the signature passed
    bool passed = false;    // valid and, where they apply, meeting the requirements
};

// The JSON array AutomationDocument::lastVerificationReport describes, one
// object per signature in field order.
std::string verificationReportJson(const std::vector<ReportedSignature>& signatures);

}  // namespace zv::host
