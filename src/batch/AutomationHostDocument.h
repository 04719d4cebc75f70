#pragma once

#include "batch/HostDocument.h"
#include "host/automation/AutomationDocument.h"

namespace zv::batch {

// HostDocument over the host's document automation (host/AutomationDocument):
// Open answers -1 when the document is open (else 110 is raised), the script
// object is the document's GetJSObject (none: 4312), a script call goes to
// the object's function by name. A host failure with a code is raised with
// that code; the host's other exceptions pass through as unexpected.
class AutomationHostDocument : public HostDocument {
public:
    explicit AutomationHostDocument(host::Host& host) : document_(host) {}

    void Open(const std::filesystem::path& path) override;
    void GetScript() override;
    ScriptResult Call(const std::string& name, const std::vector<ScriptArgument>& arguments) override;
    void SignInto(const std::filesystem::path& file) override { document_.signInto(file); }
    void ReleaseScript() override { script_ = nullptr; }
    void Close() override;
    std::string VerificationReport() const override { return document_.lastVerificationReport(); }

private:
    host::AutomationDocument document_;
    host::ScriptObject* script_ = nullptr;
};

}  // namespace zv::batch
