#pragma once

#include <filesystem>

#include "batch/DocumentOutcome.h"
#include "batch/HostDocument.h"

namespace zv::batch {

struct BatchSettings;

// Whether a script's answer refuses every further document as well: a
// wrong PIN, a blocked PIN, a PIN prompt the user cancelled. Such a
// document is not tried again and ends the run.
bool refusesEveryDocument(const ScriptResult& result);

// Signs one document in the host: a new document object, Open, GetScript,
// ZVSign. true closes the document (success); a message closes it and
// calls once more from Open with the same document object; a second message
// is the failure. A message that refusesEveryDocument fails at once and
// its outcome stops the run. Every failure ends up in the outcome, never raised.
// With `signedCopy` the signed document goes into that file at each try
// (HostDocument::SignInto) and `path` is only read.
DocumentOutcome signDocument(const HostDocumentFactory& factory, const std::filesystem::path& path,
                             const BatchSettings& settings, const std::filesystem::path& signedCopy = {});

// Verifies one document in the host with ZVVerify; a message is the failure
// at once.
DocumentOutcome verifyDocument(const HostDocumentFactory& factory, const std::filesystem::path& path,
                               const BatchSettings& settings);

}  // namespace zv::batch
