#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/ScriptArgument.h"
#include "batch/ScriptResult.h"
#include "zvlib/Error.h"
#include "zvlib/WinError.h"

namespace zv::batch {

// Raised by HostDocument::Call when the script object has no function of
// that name: the host-side script file is not installed.
class MissingScriptFunction : public zv::Error {
public:
    explicit MissingScriptFunction(const std::string& name)
        : zv::Error(Zarvena::win::DISP_E_UNKNOWNNAME, "no script function " + name) {}
};

// One document object of the PDF host, for one document: opened, its script
// object obtained, one or two script calls, closed on success. Failures
// raise BatchError with the host's code; anything else that escapes is the
// host's own unexpected failure. Destroying it without Close leaves the
// document to the host.
class HostDocument {
public:
    virtual ~HostDocument() = default;

    // Raises BatchError(110) when the host cannot open the file.
    virtual void Open(const std::filesystem::path& path) = 0;
    // Obtains the document's script object and keeps it as the current one;
    // raises BatchError(4312) when the host has none.
    virtual void GetScript() = 0;
    // Calls a function of the current script object by name. Raises
    // MissingScriptFunction when there is no such function, BatchError with
    // the host's code on any other failure of the call.
    virtual ScriptResult Call(const std::string& name, const std::vector<ScriptArgument>& arguments) = 0;
    // The next signature of the open document goes into `file`, an existing
    // file the host empties and writes the signed document into; the open
    // document is only read. Open and Close forget it.
    virtual void SignInto(const std::filesystem::path& file) = 0;
    // Lets the current script object go.
    virtual void ReleaseScript() = 0;
    // Closes the document in the host without saving it.
    virtual void Close() = 0;
    // The host's per-signature findings of the last verification call, a
    // JSON array as text; empty when the host gives none.
    virtual std::string VerificationReport() const { return {}; }
};

// Creates the document object for the next document; raises BatchError with
// the host's code when it cannot.
using HostDocumentFactory = std::function<std::unique_ptr<HostDocument>()>;

}  // namespace zv::batch
