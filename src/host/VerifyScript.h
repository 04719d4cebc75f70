#pragma once

#include <vector>

#include "host/ScriptValue.h"

namespace zv::host {

class AutomationDocument;

// ZVVerify(CAdES-X Long Type 1 required, certifying required, signer's
// certificate hex or empty, false, CAdES-T required): true when the
// document holds a signature of the loaded handler that is valid (intact,
// trusted signer) and meets every requirement; otherwise a message saying
// why. A CAdES-X Long Type 1 signature carries a signature time stamp, so
// it meets the CAdES-T requirement too.
class VerifyScript {
public:
    explicit VerifyScript(AutomationDocument& document) : document_(document) {}
    ScriptValue run(const std::vector<ScriptArgument>& arguments);

private:
    AutomationDocument& document_;
};

}  // namespace zv::host
