#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/automation/ScriptValue.h"
#include "zvlib/Export.h"

namespace zv::host {

class Host;
class PdfDocument;
class AutomationDocument;

// A document's script object: the host-side script functions ZVSign (11
// arguments) and ZVVerify (5 arguments), called by name with typed
// arguments. A missing name throws HostError(DISP_E_UNKNOWNNAME), a wrong
// number of arguments DISP_E_BADPARAMCOUNT, a wrong type DISP_E_TYPEMISMATCH.
class ZV_EXPORT ScriptObject {
public:
    explicit ScriptObject(AutomationDocument& document) : document_(document) {}
    bool hasFunction(const std::string& name) const;
    ScriptValue call(const std::string& name, const std::vector<ScriptArgument>& arguments);

private:
    AutomationDocument& document_;
};

// The document object the batch tools drive: open a file, get its script
// object, call script functions, close. Open answers -1 when the document
// is open, 0 otherwise (lastError says why). It must not outlive its host;
// Close (or Open of another file) ends the script object it handed out.
class ZV_EXPORT AutomationDocument {
public:
    explicit AutomationDocument(Host& host);
    ~AutomationDocument();
    AutomationDocument(const AutomationDocument&) = delete;
    AutomationDocument& operator=(const AutomationDocument&) = delete;

    std::int32_t Open(const std::filesystem::path& path);
    ScriptObject* GetJSObject();  // null without an open document
    std::int32_t Close();

    const std::string& lastError() const { return lastError_; }
    Host& host() { return host_; }
    // The open document; after a save it is opened again here, on its next
    // use (a batch usually closes it right after saving). Null when none or
    // when opening it again failed (lastError says why).
    PdfDocument* document();
    // Drops the parsed document after a script saved its file.
    void reload();

    // Where the next signature of the open document goes: an existing file
    // of the caller's that receives the signed document while the open one
    // is only read (a batch signs its copies of large documents so: the
    // copy is written while the handler reads). Empty: the document itself.
    // Open and Close clear it; after that save the document is the file.
    void signInto(std::filesystem::path file) { signedCopy_ = std::move(file); }
    const std::filesystem::path& signedCopy() const { return signedCopy_; }

    // What the last ZVVerify call found, signature by signature: a JSON array
    // with one object per signature field (empty before any call). Each
    // object has "field", "signer", "signingTime", "timeStampTime",
    // "cadesForm", "ranges" ([[offset, length], ...]), "coversWholeFile",
    // "modification" (see modificationClassName), "modificationAllowed",
    // "chainStatus", "revocationStatus", "verdict" ("valid", "invalid" or
    // "unknown") and "reason".
    const std::string& lastVerificationReport() const { return verificationReport_; }
    void setVerificationReport(std::string report) { verificationReport_ = std::move(report); }

private:
    Host& host_;
    std::filesystem::path path_;
    std::filesystem::path signedCopy_;
    PdfDocument* document_ = nullptr;
    bool reopen_ = false;
    std::unique_ptr<ScriptObject> script_;
    std::string lastError_;
    std::string verificationReport_;
};

}  // namespace zv::host
