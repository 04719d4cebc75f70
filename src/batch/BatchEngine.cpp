/*
 * Drives one sign or verify batch. A Prepare call completes the folders, opens the log and
 * announces the count; the matching Run then walks the folder's entries in order and takes each
 * document's outcome from a DocumentPipeline that may compute ahead through the worker. Successful
 * outputs are staged as temporaries in PendingOutputs and get their names in groups through
 * placeOutputs. Failures go through documentFailed or the copy-failure branches, which write the
 * lines, tell the observer and decide whether the run goes on. Every return from a run passes
 * through finish, which places what is still pending and closes the log.
 */
#include "batch/BatchEngine.h"

#include <unistd.h>

#include <stdexcept>

#include "batch/BatchObserver.h"
#include "batch/BatchTexts.h"
#include "batch/DisplayText.h"
#include "batch/DocumentFolder.h"
#include "batch/DocumentPipeline.h"
#include "batch/DocumentRun.h"
#include "batch/FileCopy.h"
#include "batch/TemporaryOutput.h"
#include "zvlib/SystemErrorText.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::batch {

BatchEngine::BatchEngine(HostDocumentFactory factory) : factory_(std::move(factory)) {}

std::int32_t BatchEngine::CountDocuments(const std::u16string& folder) { return countDocuments(folder); }

// Every run reports through the observer, so a batch set up without one is raised as logic_error
// rather than as a BatchError.
BatchObserver& BatchEngine::observer() const {
    if (settings_.Observer == nullptr) throw std::logic_error("the batch has no observer");
    return *settings_.Observer;
}

void BatchEngine::logFailure(const std::u16string& text) { log_.writeLine(texts::kFailurePrefix + text); }

std::u16string BatchEngine::folderFailure(const char16_t* open, const char16_t* hasFileClose,
                                          const std::u16string& folder, std::uint32_t code) {
    // The target being the source itself is a name taken as well.
    if (code == Zarvena::win::ERROR_FILE_EXISTS || code == Zarvena::win::ERROR_SHARING_VIOLATION)
        return open + displayText(folder) + hasFileClose;
    return open + displayText(folder) + texts::kFolderNotWritable + Zarvena::systemErrorText(code);
}

std::u16string BatchEngine::copyFailure(const CopyFailure& failure, const char16_t* open, const char16_t* hasFileClose,
                                        const std::u16string& folder) {
    // A source that could not be read gets its own line, whichever folder was being written, since
    // the folder texts would put the fault on the folder.
    if (failure.source) return texts::kSourceUnreadable + Zarvena::systemErrorText(failure.code);
    return folderFailure(open, hasFileClose, folder, failure.code);
}

void BatchEngine::startOutputs(const std::u16string& folder, const char16_t* open, const char16_t* hasFileClose,
                               std::int32_t* successCount) {
    // Each run gets a fresh PendingOutputs built with the policy set before the run. The folder
    // texts and the count pointer are kept so that placeOutputs can name failures and take
    // unplaced documents off the count.
    pending_ = std::make_unique<PendingOutputs>(outputPolicy_);
    outputFolder_ = folder;
    outputOpen_ = open;
    outputClose_ = hasFileClose;
    successCount_ = successCount;
}

std::uint32_t BatchEngine::placeOutputs() {
    if (!pending_) return 0;
    std::uint32_t first = 0;
    for (const PendingOutputs::Failure& failure : pending_->commit()) {
        // The document's lines were written when it succeeded; its name
        // comes again so that the failure is read with the right document.
        log_.writeLine(displayText(toText(failure.target.filename())));
        logFailure(folderFailure(outputOpen_, outputClose_, outputFolder_, failure.code));
        // A document counted as a success whose output could not take its name is taken off again:
        // five signed with two failing here leaves three.
        if (successCount_ != nullptr) --*successCount_;
        if (first == 0) first = failure.code;
    }
    // Every failure is logged, but only the first code is answered, and only without IgnoreErrors;
    // with IgnoreErrors, 0 lets the run go on.
    return settings_.IgnoreErrors == 0 ? first : 0;
}

std::uint32_t BatchEngine::finish(std::uint32_t code) {
    // Outputs are placed before the log closes, so their failure lines still reach it. A code from
    // the caller wins over a placing failure: finish(ERROR_CANCELLED) still places the outputs but
    // answers ERROR_CANCELLED.
    const std::uint32_t placed = placeOutputs();
    log_.close();
    report_.close();
    return code != 0 ? code : placed;
}

std::uint32_t BatchEngine::interrupted() {
    logFailure(texts::kInterrupted);
    return finish(Zarvena::win::ERROR_CANCELLED);
}

bool BatchEngine::announce(const DocumentEntry& entry, std::int32_t& index) {
    // Control characters are shown escaped: a file name must not forge
    // lines of the log or the console.
    const std::u16string name = displayText(toText(entry.name));
    // A folder is shown with the number the next document will take: after two documents, a folder
    // is shown as 3, and so is the document after it.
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
    // The source is copied to the error folder before any line is written. An empty folder text
    // means no copy and an empty CopyFailure.
    const CopyFailure errorCopy =
        errorFolder.empty() ? CopyFailure{} : copyDocument(source, toPath(errorFolder) / source.filename(), true);
    logFailure(outcome.failureText);
    if (errorCopy) logFailure(copyFailure(errorCopy, copyFailedOpen, copyFailedClose, errorFolder));
    // This failure ends the batch with or without IgnoreErrors. The observer gets the real code
    // only after finish has placed the outputs and closed the log.
    if (outcome.stopsRun) {
        logFailure(texts::kRunStopped);
        const std::uint32_t code = finish(outcome.code);
        observer().OnResult(outcome.code);
        return code;
    }
    // Without IgnoreErrors, the run answers the document's own code, but the observer is told
    // E_FAIL.
    if (settings_.IgnoreErrors == 0) {
        const std::uint32_t code = finish(outcome.code);
        observer().OnResult(Zarvena::win::E_FAIL);
        return code;
    }
    // With IgnoreErrors the observer decides; false ends the run as a success, with 0.
    if (!observer().OnResult(outcome.code)) return finish(0);
    return std::nullopt;
}

void BatchEngine::prepare(const std::u16string& inFolder, const char16_t* emptyLine) {
    // prepared_ is set only after the log is open and the folder is counted. A Prepare that throws
    // therefore leaves any Run raising logic_error, and a second Prepare after a successful one is
    // refused.
    if (prepared_) throw std::logic_error("a batch engine runs one batch");
    // Checked before the log opens, so a missing observer leaves no log file behind.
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
    // The input and signed folders are always completed. The error folder is completed only when
    // given, since an empty text means no error copies.
    settings_.DirInForSign = completeFolder(settings_.DirInForSign);
    settings_.DirTrueForSign = completeFolder(settings_.DirTrueForSign);
    if (!settings_.DirFalseForSign.empty()) settings_.DirFalseForSign = completeFolder(settings_.DirFalseForSign);
    prepare(settings_.DirInForSign, texts::kSignFolderEmpty);
}

void BatchEngine::PrepareVerify(BatchSettings settings) {
    settings_ = std::move(settings);
    settings_.DirInForVerify = completeFolder(settings_.DirInForVerify);
    if (!settings_.DirTrueForVerify.empty()) settings_.DirTrueForVerify = completeFolder(settings_.DirTrueForVerify);
    if (!settings_.DirFalseForVerify.empty()) settings_.DirFalseForVerify = completeFolder(settings_.DirFalseForVerify);
    prepare(settings_.DirInForVerify, texts::kVerifyFolderEmpty);
    // The report's place comes from the log's full path, so it can only be opened after prepare
    // has opened the log.
    report_.open(toPath(log_.fullPath()));
}

std::uint32_t BatchEngine::RunSign(std::int32_t& signedCount) {
    if (!prepared_) throw std::logic_error("RunSign before PrepareSign");
    const BatchSettings& s = settings_;
    const auto inFolder = toPath(s.DirInForSign);
    const auto outFolder = toPath(s.DirTrueForSign);
    const bool errorFolder = !s.DirFalseForSign.empty();
    const bool overwrite = s.RewriteFileOnSign != 0;
    signedCount = 0;
    std::int32_t index = 0;
    // Temporaries left in the output folders are removed before this run writes any of its own.
    removeStaleTemporaries(outFolder);
    if (errorFolder) removeStaleTemporaries(toPath(s.DirFalseForSign));
    startOutputs(s.DirTrueForSign, texts::kSignedFolderHasFileOpen, texts::kSignedFolderHasFileClose, &signedCount);

    const std::vector<DocumentEntry> entries = listDocuments(inFolder);
    // The document is signed in a temporary copy that takes its name only
    // when complete and flushed: the output folder never holds an unsigned
    // or half-signed document under a document's name.
    DocumentPipeline::Steps steps;
    steps.prepare = [&](DocumentJob& job) {
        const auto& name = entries[job.entry].name;
        // A target that exists or cannot be used is charged to the output folder, not to the
        // source. Only a usable target gets its temporary, and prepareSigningCopy decides by size
        // (signIntoFrom_) whether the host signs from the source into it.
        job.copyError = CopyFailure{checkTarget(inFolder / name, outFolder / name, overwrite), false};
        if (!job.copyError)
            job.copyError = prepareSigningCopy(inFolder / name, outFolder, signIntoFrom_, job.temporary, job.signInto);
    };
    steps.task = [&](const DocumentJob& job) {
        // Hands the pipeline the files of this job: the source and the temporary when the host
        // signs into the output, else only the temporary copy, which is signed as it stands.
        return job.signInto ? DocumentTask{inFolder / entries[job.entry].name, job.temporary}
                            : DocumentTask{job.temporary, {}};
    };
    steps.compute = [&](const DocumentJob& job) {
        return job.signInto ? signDocument(factory_, inFolder / entries[job.entry].name, s, job.temporary)
                            : signDocument(factory_, job.temporary, s);
    };
    // Only a signature made here shows that the key, its PIN and the
    // handler work: a refused PIN is never tried in a second process.
    steps.opensWorker = [](const DocumentOutcome& outcome) { return outcome.succeeded; };
    // take answers in document order whether or not worker_ is set.
    DocumentPipeline pipeline(entries, std::move(steps), worker_);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DocumentEntry& entry = entries[i];
        if (stopRequested()) return interrupted();
        // Folder entries are named and skipped before any pipeline result is taken for them.
        if (!announce(entry, index)) continue;
        const auto source = inFolder / entry.name;
        const auto target = outFolder / entry.name;

        DocumentJob job = pipeline.take(i);
        // The observer is told before the lines are written, but its answer only counts with
        // IgnoreErrors; without it, the run ends on the copy's code either way.
        if (const CopyFailure& copyError = job.copyError) {
            const bool goOn = observer().OnResult(copyError.code);
            logFailure(copyFailure(copyError, texts::kSignedFolderHasFileOpen, texts::kSignedFolderHasFileClose,
                                   s.DirTrueForSign));
            if (errorFolder) {
                // A source that could not be read is told once.
                const CopyFailure failure = copyDocument(source, toPath(s.DirFalseForSign) / entry.name, true);
                // When both the output copy and the error copy failed reading the source, only the
                // first line is logged. When the source was read but the error folder refused the
                // copy, its own folder line follows.
                if (failure && !(failure.source && copyError.source))
                    logFailure(copyFailure(failure, texts::kSignErrorFolderHasFileOpen,
                                           texts::kSignErrorFolderHasFileClose, s.DirFalseForSign));
            }
            if (s.IgnoreErrors == 0) return finish(copyError.code);
            if (!goOn) return finish(0);
            continue;
        }

        const DocumentOutcome& outcome = job.outcome;
        if (outcome.succeeded) {
            // Counted now; placeOutputs takes it off signedCount again if the temporary cannot
            // take the target's name.
            pending_->add(job.temporary, target, overwrite);
            ++signedCount;
            log_.writeLine(std::u16string(texts::kSuccessPrefix) + texts::kSigned);
            if (pending_->due()) {
                // A placing failure ends the run here only without IgnoreErrors, since
                // placeOutputs answers 0 otherwise.
                if (const std::uint32_t code = placeOutputs()) return finish(code);
            }
            // A false from the observer is a requested stop and ends the run with 0, not as a
            // failure.
            if (!observer().OnResult(0)) return finish(0);
            continue;
        }

        // The document is sorted before its lines are written, so a log
        // that cannot be written never leaves an unsigned copy behind.
        ::unlink(job.temporary.c_str());
        if (const auto stop = documentFailed(outcome, source, s.DirFalseForSign, texts::kSignErrorFolderHasFileOpen,
                                             texts::kSignErrorFolderHasFileClose))
            return *stop;
    }
    // The stop is asked again after the last document, so a request made during that document
    // still ends the run with ERROR_CANCELLED.
    if (stopRequested()) return interrupted();
    return finish(0);
}

std::uint32_t BatchEngine::RunVerify(std::int32_t& verifiedCount) {
    if (!prepared_) throw std::logic_error("RunVerify before PrepareVerify");
    const BatchSettings& s = settings_;
    const auto inFolder = toPath(s.DirInForVerify);
    // The success folder is optional when verifying; without it, verified documents are counted
    // and reported but never copied.
    const bool outFolder = !s.DirTrueForVerify.empty();
    const bool overwrite = s.RewriteFileOnVerify != 0;
    verifiedCount = 0;
    std::int32_t index = 0;
    if (outFolder) removeStaleTemporaries(toPath(s.DirTrueForVerify));
    if (!s.DirFalseForVerify.empty()) removeStaleTemporaries(toPath(s.DirFalseForVerify));
    // The count is of documents verified, whether or not their copy is
    // placed.
    startOutputs(s.DirTrueForVerify, texts::kVerifiedFolderHasFileOpen, texts::kVerifiedFolderHasFileClose, nullptr);

    const std::vector<DocumentEntry> entries = listDocuments(inFolder);
    DocumentPipeline::Steps steps;
    // Nothing is copied ahead: the output copy is made only once the document has verified.
    steps.prepare = [](DocumentJob&) {};
    steps.task = [&](const DocumentJob& job) { return DocumentTask{inFolder / entries[job.entry].name, {}}; };
    steps.compute = [&](const DocumentJob& job) {
        return verifyDocument(factory_, inFolder / entries[job.entry].name, s);
    };
    // Verification asks for no PIN: any document the host could take opens it.
    steps.opensWorker = [](const DocumentOutcome& outcome) { return !outcome.stopsRun; };
    DocumentPipeline pipeline(entries, std::move(steps), worker_);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DocumentEntry& entry = entries[i];
        if (stopRequested()) return interrupted();
        if (!announce(entry, index)) continue;
        const auto source = inFolder / entry.name;

        const DocumentJob job = pipeline.take(i);
        const DocumentOutcome& outcome = job.outcome;
        // Every document, failed or not, gets its report entry before its log lines.
        report_.write(entry.name.string(), outcome.succeeded, outcome.failureText, outcome.code,
                      outcome.verificationReport);
        if (outcome.succeeded) {
            ++verifiedCount;
            log_.writeLine(std::u16string(texts::kSuccessPrefix) + texts::kVerified);
            if (outFolder) {
                const auto folder = toPath(s.DirTrueForVerify);
                const auto target = folder / entry.name;
                std::filesystem::path temporary;
                // The copy goes to a temporary first and is staged like a signed output, so the
                // success folder shows it under its name only once it is placed.
                CopyFailure copyError{checkTarget(source, target, overwrite), false};
                if (!copyError) copyError = copyToTemporary(source, folder, temporary);
                if (copyError) {
                    logFailure(copyFailure(copyError, texts::kVerifiedFolderHasFileOpen,
                                           texts::kVerifiedFolderHasFileClose, s.DirTrueForVerify));
                    if (s.IgnoreErrors == 0) {
                        // As for a failed document, finish runs before the observer hears the
                        // code.
                        const std::uint32_t code = finish(copyError.code);
                        observer().OnResult(copyError.code);
                        return code;
                    }
                    if (!observer().OnResult(copyError.code)) return finish(0);
                    continue;
                }
                pending_->add(temporary, target, overwrite);
                if (pending_->due()) {
                    if (const std::uint32_t code = placeOutputs()) return finish(code);
                }
            }
            if (!observer().OnResult(0)) return finish(0);
            continue;
        }

        // A copy left in the output folder by an earlier run goes: this
        // run found the document wanting. Never the source itself.
        if (outFolder && overwrite) removeUnlessSource(toPath(s.DirTrueForVerify) / entry.name, source);
        // The stale copy is removed before the error copy is made and the failure lines are
        // written.
        if (const auto stop = documentFailed(outcome, source, s.DirFalseForVerify, texts::kVerifyErrorFolderHasFileOpen,
                                             texts::kVerifyErrorFolderHasFileClose))
            return *stop;
    }
    // As at the end of RunSign, a stop requested during the last document still ends the run as
    // cancelled.
    if (stopRequested()) return interrupted();
    return finish(0);
}

}  // namespace zv::batch
