#include "batch/BatchEngine.h"

#include <stdexcept>

#include "batch/BatchObserver.h"
#include "batch/BatchTexts.h"
#include "batch/DocumentFolder.h"
#include "batch/DocumentRun.h"
#include "batch/FileCopy.h"
#include "zvlib/WinError.h"

namespace zv::batch {

BatchEngine::BatchEngine(HostDocumentFactory factory) : factory_(std::move(factory)) {}

std::int32_t BatchEngine::CountDocuments(const std::u16string& folder) { return countDocuments(folder); }

BatchObserver& BatchEngine::observer() const {
    if (settings_.Observer == nullptr) throw std::logic_error("the batch has no observer");
    return *settings_.Observer;
}

void BatchEngine::logFailure(const std::u16string& text) { log_.writeLine(texts::kFailurePrefix + text); }

std::uint32_t BatchEngine::finish(std::uint32_t code) {
    log_.close();
    return code;
}

bool BatchEngine::announce(const DocumentEntry& entry, std::int32_t& index) {
    const std::u16string name = toText(entry.name);
    observer().OnDocument(name, index + 1);
    log_.writeLine(name);
    if (entry.isDirectory) return false;
    ++index;
    return true;
}

std::optional<std::uint32_t> BatchEngine::documentFailed(const DocumentOutcome& outcome,
                                                         const std::filesystem::path& source,
                                                         const std::u16string& errorFolder,
                                                         const char16_t* copyFailedOpen,
                                                         const char16_t* copyFailedClose) {
    const bool errorCopyFailed =
        !errorFolder.empty() && copyDocument(source, toPath(errorFolder) / source.filename(), true) != 0;
    logFailure(outcome.failureText);
    if (errorCopyFailed) logFailure(copyFailedOpen + errorFolder + copyFailedClose);
    if (settings_.IgnoreErrors == 0) {
        log_.close();
        observer().OnResult(Zarvena::win::E_FAIL);
        return outcome.code;
    }
    if (!observer().OnResult(outcome.code)) return finish(0);
    return std::nullopt;
}

void BatchEngine::prepare(const std::u16string& inFolder, const char16_t* emptyLine) {
    if (prepared_) throw std::logic_error("a batch engine runs one batch");
    observer();
    log_.open(settings_.DirLog);
    documentCount_ = countDocuments(inFolder);
    if (documentCount_ == 0) log_.writeLine(emptyLine);
    prepared_ = true;
    observer().OnStart(documentCount_);
    observer().SetLogPath(log_.fullPath());
}

void BatchEngine::PrepareSign(BatchSettings settings) {
    settings_ = std::move(settings);
    settings_.DirInForSign = completeFolder(settings_.DirInForSign);
    settings_.DirTrueForSign = completeFolder(settings_.DirTrueForSign);
    if (!settings_.DirFalseForSign.empty()) settings_.DirFalseForSign = completeFolder(settings_.DirFalseForSign);
    prepare(settings_.DirInForSign, texts::kSignFolderEmpty);
}

void BatchEngine::PrepareVerify(BatchSettings settings) {
    settings_ = std::move(settings);
    settings_.DirInForVerify = completeFolder(settings_.DirInForVerify);
    if (!settings_.DirTrueForVerify.empty()) settings_.DirTrueForVerify = completeFolder(settings_.DirTrueForVerify);
    if (!settings_.DirFalseForVerify.empty())
        settings_.DirFalseForVerify = completeFolder(settings_.DirFalseForVerify);
    prepare(settings_.DirInForVerify, texts::kVerifyFolderEmpty);
}

std::uint32_t BatchEngine::RunSign(std::int32_t& signedCount) {
    if (!prepared_) throw std::logic_error("RunSign before PrepareSign");
    const BatchSettings& s = settings_;
    const auto inFolder = toPath(s.DirInForSign);
    const auto outFolder = toPath(s.DirTrueForSign);
    const bool errorFolder = !s.DirFalseForSign.empty();
    signedCount = 0;
    std::int32_t index = 0;

    for (const DocumentEntry& entry : listDocuments(inFolder)) {
        if (!announce(entry, index)) continue;
        const auto source = inFolder / entry.name;
        const auto target = outFolder / entry.name;

        if (const std::uint32_t copyError = copyDocument(source, target, s.RewriteFileOnSign != 0)) {
            const bool goOn = observer().OnResult(copyError);
            logFailure(texts::kSignedFolderHasFileOpen + s.DirTrueForSign + texts::kSignedFolderHasFileClose);
            if (errorFolder) (void)copyDocument(source, toPath(s.DirFalseForSign) / entry.name, true);
            if (s.IgnoreErrors == 0) return finish(copyError);
            if (!goOn) return finish(0);
            continue;
        }

        const DocumentOutcome outcome = signDocument(factory_, target, s);
        if (outcome.succeeded) {
            ++signedCount;
            log_.writeLine(std::u16string(texts::kSuccessPrefix) + texts::kSigned);
            if (!observer().OnResult(0)) return finish(0);
            continue;
        }

        // The document is sorted before its lines are written, so a log
        // that cannot be written never leaves an unsigned copy among the
        // signed documents.
        removeUnlessSource(target, source);
        if (const auto stop = documentFailed(outcome, source, s.DirFalseForSign, texts::kSignErrorFolderHasFileOpen,
                                             texts::kSignErrorFolderHasFileClose))
            return *stop;
    }
    return finish(0);
}

std::uint32_t BatchEngine::RunVerify(std::int32_t& verifiedCount) {
    if (!prepared_) throw std::logic_error("RunVerify before PrepareVerify");
    const BatchSettings& s = settings_;
    const auto inFolder = toPath(s.DirInForVerify);
    const bool outFolder = !s.DirTrueForVerify.empty();
    verifiedCount = 0;
    std::int32_t index = 0;

    for (const DocumentEntry& entry : listDocuments(inFolder)) {
        if (!announce(entry, index)) continue;
        const auto source = inFolder / entry.name;

        const DocumentOutcome outcome = verifyDocument(factory_, source, s);
        if (outcome.succeeded) {
            ++verifiedCount;
            log_.writeLine(std::u16string(texts::kSuccessPrefix) + texts::kVerified);
            if (outFolder) {
                const std::uint32_t copyError =
                    copyDocument(source, toPath(s.DirTrueForVerify) / entry.name, s.RewriteFileOnVerify != 0);
                if (copyError != 0) {
                    logFailure(texts::kVerifiedFolderHasFileOpen + s.DirTrueForVerify +
                               texts::kVerifiedFolderHasFileClose);
                    if (s.IgnoreErrors == 0) {
                        log_.close();
                        observer().OnResult(copyError);
                        return copyError;
                    }
                    if (!observer().OnResult(copyError)) return finish(0);
                    continue;
                }
            }
            if (!observer().OnResult(0)) return finish(0);
            continue;
        }

        // A copy left in the output folder by an earlier run goes: this
        // run found the document wanting. Never the source itself.
        if (outFolder && s.RewriteFileOnVerify != 0)
            removeUnlessSource(toPath(s.DirTrueForVerify) / entry.name, source);
        if (const auto stop = documentFailed(outcome, source, s.DirFalseForVerify, texts::kVerifyErrorFolderHasFileOpen,
                                             texts::kVerifyErrorFolderHasFileClose))
            return *stop;
    }
    return finish(0);
}

}  // namespace zv::batch
