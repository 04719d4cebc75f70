#pragma once

#include <vector>

#include "host/automation/ScriptValue.h"

namespace zv::host {

class AutomationDocument;

// ZVVerify(CAdES-X Long Type 1 required, certifying required, signer's
// certificate hex or empty, false, CAdES-T required). Every signature of the
// document counts, whichever handler made it (one no handler can validate is
// not valid). Without a required signer: true when the document holds at
// least one signature and each is valid (intact, trusted signer, no change
// after it that it does not permit) and meets the requirements. With a
// required signer: true when a signature of that signer is valid and meets
// the requirements and no signature is broken (altered, damaged, changed in
// a way it does not permit); other signers' signatures that are merely not
// trusted do not matter. Otherwise a message in the host's language naming
// each failing signature and why. A CAdES-X Long Type 1 signature carries a
// signature time stamp, so it meets the CAdES-T requirement too. Every call
// leaves the per-signature report on the document
// (AutomationDocument::lastVerificationReport).
class VerifyScript {
public:
    explicit VerifyScript(AutomationDocument& document) : document_(document) {}
    ScriptValue run(const std::vector<ScriptArgument>& arguments);

private:
    AutomationDocument& document_;
};

}  // namespace zv::host
