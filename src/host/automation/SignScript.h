#pragma once

#include <vector>

#include "host/automation/ScriptValue.h"

namespace zv::host {

class AutomationDocument;

// ZVSign(certificate hex, PIN, permission mode, reason, location, contact,
// TSP address, false, false, appearance description JSON or null, CAdES
// type): places a signature field (from the description, else an invisible
// one on the first page), signs it through the handler's script road and
// saves the document to its own path. Answers true, or a message (in the
// handler's language, or the host's for the host's own refusals) with the
// system error behind it.
//
// Permission mode: 0 a plain signature, 1 the field is locked (read-only),
// 2, 3, 4 a certifying signature permitting no changes, form filling, form
// filling and comments; empty is refused.
class SignScript {
public:
    explicit SignScript(AutomationDocument& document) : document_(document) {}
    ScriptValue run(const std::vector<ScriptArgument>& arguments);

private:
    AutomationDocument& document_;
};

}  // namespace zv::host
