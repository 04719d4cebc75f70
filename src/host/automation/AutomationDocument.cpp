/*
 * Opens, closes and reopens a parsed document for the batch tools, and routes script calls by name
 * to the sign and verify scripts. Open and the destructor both run Close first, so the script
 * object, a pending reopen and the sign-into path are dropped before anything new starts. After a
 * signing save, reload drops the parsed document and marks it for reopening; document() then opens
 * the path again on its first use. Open failures are caught and kept in lastError_, in the host's
 * language, instead of being thrown.
 */
#include "host/automation/AutomationDocument.h"

#include "host/Host.h"
#include "host/HostError.h"
#include "host/HostLanguage.h"
#include "host/automation/SignScript.h"
#include "host/automation/VerifyScript.h"
#include "host/document/PdfDocument.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

// The host's sentence, then the details (the path and what the reader
// found, as the reader says it).
std::string cannotOpen(HostLanguage language, const std::exception& e) {
    // The translated sentence is converted from UTF-16 to UTF-8, and the exception's own text is
    // appended unchanged after it.
    return Zarvena::text::utf16ToUtf8(
               hostText(language, u"The document cannot be opened: ", u"Не удалось открыть документ: ")) +
           e.what();
}

}  // namespace

bool ScriptObject::hasFunction(const std::string& name) const { return name == "ZVSign" || name == "ZVVerify"; }

// Each call builds a fresh SignScript or VerifyScript on the owning document, so no state is kept
// between calls apart from what the document holds.
ScriptValue ScriptObject::call(const std::string& name, const std::vector<ScriptArgument>& arguments) {
    if (name == "ZVSign") return SignScript(document_).run(arguments);
    if (name == "ZVVerify") return VerifyScript(document_).run(arguments);
    const HostLanguage language = document_.host().options().language;
    throw HostError(Zarvena::win::DISP_E_UNKNOWNNAME,
                    hostText(language, u"There is no script function ", u"Нет функции сценария ") +
                        Zarvena::text::utf8ToUtf16(name) + u".");
}

AutomationDocument::AutomationDocument(Host& host) : host_(host) {}

AutomationDocument::~AutomationDocument() { Close(); }

std::int32_t AutomationDocument::Open(const std::filesystem::path& path) {
    // Closing first means a failed Open leaves no document open and no reopen pending.
    Close();
    try {
        document_ = host_.openDocument(path);
        path_ = path;
        lastError_.clear();
        // Success is answered with -1 and failure with 0, so callers must not test for 1.
        return -1;
    } catch (const std::exception& e) {
        lastError_ = cannotOpen(host_.options().language, e);
        return 0;
    }
}

ScriptObject* AutomationDocument::GetJSObject() {
    // A document waiting to be reopened after a save still counts as open, so a batch can keep
    // calling functions on the same script object.
    if (document_ == nullptr && !reopen_) return nullptr;
    // The object is made once and handed out again until Close resets it.
    if (!script_) script_ = std::make_unique<ScriptObject>(*this);
    return script_.get();
}

std::int32_t AutomationDocument::Close() {
    script_.reset();
    reopen_ = false;
    signedCopy_.clear();
    if (document_ != nullptr) {
        host_.closeDocument(document_);
        document_ = nullptr;
    }
    return -1;
}

void AutomationDocument::reload() {
    if (!signedCopy_.empty()) {
        // When the signature went into the caller's copy, that copy becomes the file to reopen,
        // and clearing signedCopy_ sends the next signature into the document itself.
        path_ = std::move(signedCopy_);
        signedCopy_.clear();
    }
    if (document_ != nullptr) host_.closeDocument(document_);
    document_ = nullptr;
    reopen_ = true;
}

PdfDocument* AutomationDocument::document() {
    if (document_ == nullptr && reopen_) {
        // The flag is cleared before trying, so a failed reopen is tried only once; later calls
        // return null and lastError_ keeps the reason.
        reopen_ = false;
        try {
            document_ = host_.openDocument(path_);
        } catch (const std::exception& e) {
            lastError_ = cannotOpen(host_.options().language, e);
        }
    }
    return document_;
}

}  // namespace zv::host
