#pragma once

#include <string>

#include "host/HostLanguage.h"
#include "host/validation/ModificationAnalysis.h"
#include "host/validation/SignatureVerdict.h"

namespace zv::host {

struct ValidationOutcome;

// What a signature that is valid in itself may still lack.
enum class RequirementMiss { None, NotXLongType1, NotTimeStamped, NotCertifying, OtherSigner };

// The host's verification messages in its language: each names the signature
// (its field) and says why it fails. One sentence each, ending with a full stop.
std::u16string faultText(HostLanguage language, const ValidationOutcome& outcome, const SignatureVerdict& verdict);
std::u16string requirementText(HostLanguage language, const ValidationOutcome& outcome, RequirementMiss miss);
// The line the host adds to a signature's status text when a later update
// changes what the signature does not permit.
std::u16string modificationLine(HostLanguage language, const ModificationReport& report);

std::u16string noDocumentText(HostLanguage language);
std::u16string noSignatureText(HostLanguage language);

}  // namespace zv::host
