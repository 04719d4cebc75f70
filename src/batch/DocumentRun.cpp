/*
 * Runs one document through the host's script, for signing or verifying, and turns every result
 * and exception into a DocumentOutcome. HeldDocument creates the host document through the factory
 * on first use and lets go of a held script object when it goes out of scope. guarded maps
 * BatchStopError, BatchError and any other exception to outcomes. signDocument retries a plain
 * script message once on a reopened document, and verifyDocument also collects the host's
 * verification report.
 */
#include "batch/DocumentRun.h"

#include <memory>
#include <vector>

#include "batch/BatchError.h"
#include "batch/BatchTexts.h"
#include "batch/ScriptCalls.h"
#include "zvlib/WinError.h"

namespace zv::batch {
namespace {

// The host document of one document and whether its script object is held,
// so that the script object is let go whichever way the document ends.
class HeldDocument {
public:
    explicit HeldDocument(const HostDocumentFactory& factory) : factory_(factory) {}
    ~HeldDocument() {
        // Releases only while a script is held; exceptions are swallowed because this also runs
        // while an exception unwinds.
        if (document_ && scriptHeld_) {
            try {
                document_->ReleaseScript();
            } catch (...) {
                // Nothing more can be done for this document.
            }
        }
    }
    HeldDocument(const HeldDocument&) = delete;
    HeldDocument& operator=(const HeldDocument&) = delete;

    HostDocument& get() {
        // Created on first use; a factory that returns null raises E_FAIL, which guarded turns
        // into a failure outcome.
        if (!document_) {
            document_ = factory_();
            if (!document_) throw BatchError(Zarvena::win::E_FAIL, "the host created no document object");
        }
        return *document_;
    }
    void openWithScript(const std::filesystem::path& path) {
        get().Open(path);
        document_->GetScript();
        // Set only after GetScript returns, so an Open or GetScript that throws leaves nothing for
        // the destructor to release.
        scriptHeld_ = true;
    }
    void releaseScript() {
        // Cleared before the call, so the destructor does not repeat a ReleaseScript that threw.
        scriptHeld_ = false;
        document_->ReleaseScript();
    }

private:
    // A reference: a HeldDocument lives only inside signDocument or verifyDocument, whose factory
    // parameter outlives it.
    const HostDocumentFactory& factory_;
    std::unique_ptr<HostDocument> document_;
    bool scriptHeld_ = false;
};

template <class Body>
DocumentOutcome guarded(Body&& body) {
    try {
        return body();
    } catch (const BatchStopError& e) {
        // Caught first, so a stop keeps its log text and its stopsRun flag instead of becoming a
        // plain code.
        return DocumentOutcome::stoppingMessage(e.logText(), e.code());
    } catch (const BatchError& e) {
        return DocumentOutcome::fromCode(e.code());
    } catch (...) {
        // Anything else, std::bad_alloc for instance, becomes the generic E_FAIL outcome.
        return DocumentOutcome::unexpected();
    }
}

void checkPath(const std::filesystem::path& path) {
    // An empty path fails with the HRESULT of ERROR_PATH_NOT_FOUND before any host object is made.
    if (path.empty())
        throw BatchError(Zarvena::win::hresultFromWin32(Zarvena::win::ERROR_PATH_NOT_FOUND), "no document path");
}

}  // namespace

bool refusesEveryDocument(const ScriptResult& result) {
    namespace win = Zarvena::win;
    // Only a Text result carries a code worth checking; every other kind never stops the run here.
    if (result.kind != ScriptResult::Kind::Text) return false;
    // A wrong PIN tried again locks the token after a few tries; a refused
    // prompt would be refused again; a token not in its reader is not there
    // for the next document either.
    return result.code == win::SCARD_W_WRONG_CHV || result.code == win::SCARD_W_CHV_BLOCKED ||
           result.code == win::hresultFromWin32(win::ERROR_CANCELLED) || result.code == win::SCARD_W_REMOVED_CARD ||
           result.code == win::SCARD_E_NO_SMARTCARD;
}

DocumentOutcome signDocument(const HostDocumentFactory& factory, const std::filesystem::path& path,
                             const BatchSettings& settings, const std::filesystem::path& signedCopy) {
    return guarded([&] {
        checkPath(path);
        // Built once and used again for the retry.
        const std::vector<ScriptArgument> arguments = signArguments(settings);
        HeldDocument document(factory);
        // At most two passes: True returns success, and a second Text result or any other kind
        // returns a failure.
        for (int call = 1;; ++call) {
            document.openWithScript(path);
            // Set again at each try, because the document is reopened.
            if (!signedCopy.empty()) document.get().SignInto(signedCopy);
            ScriptResult result;
            try {
                result = document.get().Call(kSignFunction, arguments);
            } catch (const MissingScriptFunction&) {
                // A missing script function fails at once, with no retry.
                return DocumentOutcome::engineMessage(texts::kSignScriptMissing);
            }
            switch (result.kind) {
                case ScriptResult::Kind::True:
                    document.get().Close();
                    return DocumentOutcome::success();
                case ScriptResult::Kind::Text:
                    if (refusesEveryDocument(result)) return DocumentOutcome::stoppingMessage(result.text, result.code);
                    if (call == 1) {
                        // One more try on a freshly opened document.
                        document.releaseScript();
                        document.get().Close();
                        continue;
                    }
                    return DocumentOutcome::scriptMessage(result.text);
                // Any other kind of result is an engine failure and gets no retry.
                default:
                    return DocumentOutcome::engineMessage(texts::kSignFailed);
            }
        }
    });
}

DocumentOutcome verifyDocument(const HostDocumentFactory& factory, const std::filesystem::path& path,
                               const BatchSettings& settings) {
    return guarded([&] {
        checkPath(path);
        const std::vector<ScriptArgument> arguments = verifyArguments(settings);
        HeldDocument document(factory);
        document.openWithScript(path);
        ScriptResult result;
        try {
            result = document.get().Call(kVerifyFunction, arguments);
        } catch (const MissingScriptFunction&) {
            return DocumentOutcome::engineMessage(texts::kVerifyScriptMissing);
        }
        // Read whatever the result, and before Close, so that a failed verification carries its
        // findings too.
        std::string report = document.get().VerificationReport();
        DocumentOutcome outcome;
        switch (result.kind) {
            case ScriptResult::Kind::True:
                // Only success closes the document; on failure the HeldDocument destructor still
                // releases the script.
                document.get().Close();
                outcome = DocumentOutcome::success();
                break;
            case ScriptResult::Kind::Text:
                outcome = DocumentOutcome::scriptMessage(result.text);
                break;
            default:
                outcome = DocumentOutcome::engineMessage(texts::kVerifyFailed);
        }
        outcome.verificationReport = std::move(report);
        return outcome;
    });
}

}  // namespace zv::batch
