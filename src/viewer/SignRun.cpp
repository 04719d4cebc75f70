/*
 * Carries one signing request from the viewer to the host's signer and reports it as Signed,
 * Cancelled or Refused. signDocument checks the placement and the file's stamp, and when saveAs is
 * given makes a temporary copy beside the target through PendingCopy. It then opens that file in
 * the host, signs it with FieldSigner, closes it, and only then renames the copy onto the target.
 * PendingCopy's destructor deletes an uncommitted temporary on every early return. Refusal texts
 * come from the placement problem, the signer's outcome, the newest host alert or fixed translated
 * text.
 */
#include "viewer/SignRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/Host.h"
#include "host/HostError.h"
#include "host/document/FieldSigner.h"
#include "host/document/PdfDocument.h"

namespace zv::viewer {
namespace fs = std::filesystem;
namespace {

// Refused results carry a message but no signed file.
SignResult refused(const QString& message) { return {SignStatus::Refused, message, {}}; }

QString pathText(const fs::path& path) { return QString::fromStdString(path.string()); }

bool samePath(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // equivalent is only tried when both paths exist; otherwise the weakly canonical forms are
    // compared, which covers a save-as target that does not exist yet.
    if (fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error)) return true;
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

// A copy of the open file beside the target, removed unless it was put in
// place.
class PendingCopy {
public:
    explicit PendingCopy(fs::path target) : target_(std::move(target)) {}
    // An empty path_ means nothing was made or commit moved the copy into place; only otherwise is
    // a file removed.
    ~PendingCopy() {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;

    // An error text, empty on success.
    QString make(const fs::path& from) {
        std::string pattern = target_.string() + ".zvcopy-XXXXXX";
        // mkostemp replaces the X's with a unique suffix and creates the file exclusively, so the
        // name cannot already be in use; O_CLOEXEC keeps the descriptor out of child processes.
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        // path_ is set before copying, so a copy that fails halfway is still removed by the
        // destructor.
        path_ = pattern;
        std::error_code error;
        // overwrite_existing is needed because mkostemp has already created the empty file.
        fs::copy_file(from, path_, fs::copy_options::overwrite_existing, error);
        return error ? QString::fromStdString(error.message()) : QString();
    }
    const fs::path& path() const { return path_; }
    QString commit() {
        std::error_code error;
        // The copy sits in the target's directory, so the rename replaces an existing target in
        // one step. On error path_ is kept and the destructor removes the copy.
        fs::rename(path_, target_, error);
        if (error) return QString::fromStdString(error.message());
        path_.clear();
        return {};
    }

private:
    fs::path target_;
    fs::path path_;
};

}  // namespace

SignResult signDocument(host::Host& host, const SignJob& job) {
    if (!job.placement.ok()) return refused(placementProblemText(job.placement.problem));
    if (job.openedStamp) {
        // A stamp that cannot be read now counts as a change.
        const std::optional<FileStamp> now = FileStamp::of(job.openFile);
        if (!now || *now != *job.openedStamp)
            return refused(QCoreApplication::translate(
                "SignRun",
                "The file changed on disk after it was opened: open it again and sign it then. "
                "Nothing was written."));
    }
    std::optional<PendingCopy> copy;
    fs::path file = job.openFile;
    if (!job.saveAs.empty()) {
        // This is refused before anything is created, since committing the copy would replace the
        // open file.
        if (samePath(job.saveAs, job.openFile))
            return refused(QCoreApplication::translate(
                "SignRun", "The signed copy cannot be saved over the open file: choose another name."));
        // From here on the copy is owned by the optional, so any return before commit removes it.
        copy.emplace(job.saveAs);
        const QString failure = copy->make(job.openFile);
        if (!failure.isEmpty())
            return refused(QCoreApplication::translate("SignRun", "The copy %1 could not be written: %2")
                               .arg(pathText(job.saveAs), failure));
        // The host signs the temporary copy, not the open file.
        file = copy->path();
    }

    host::FieldOutcome outcome;
    // Alerts raised before this run are not blamed on it; only newer ones can supply the message.
    const std::size_t alertsBefore = host.alerts().size();
    host::PdfDocument* document = nullptr;
    try {
        document = host.openDocument(file);
        host::FieldRequest request;
        request.interactive = true;
        request.pageIndex = job.placement.page;
        // An empty field name asks for a new field at the dragged rectangle. Otherwise the named
        // field is signed and no rectangle is sent.
        if (job.placement.fieldName.empty())
            request.rect = job.placement.requestRect();
        else
            request.fieldName = job.placement.fieldName;
        outcome = host::FieldSigner(host, host.handler()).sign(*document, request);
    } catch (const std::exception& failure) {
        // document is still null when openDocument itself threw, and then nothing is closed.
        if (document != nullptr) host.closeDocument(document);
        return refused(QCoreApplication::translate("SignRun", "The document was not signed: %1")
                           .arg(QString::fromUtf8(failure.what())));
    }
    // The document is closed on both paths before the outcome is read or the copy is committed.
    host.closeDocument(document);

    if (outcome.cancelled) return {SignStatus::Cancelled, {}, {}};
    if (!outcome.signedOk) {
        std::u16string message = outcome.message;
        // When the signer gives no text, the newest alert raised during this run is used.
        if (message.empty() && host.alerts().size() > alertsBefore) message = host.alerts().back().text;
        return refused(message.empty() ? QCoreApplication::translate(
                                             "SignRun", "The signature handler refused to sign the document.")
                                       : QString::fromStdU16String(message));
    }
    // Only a fully signed copy is renamed onto saveAs; every earlier return leaves saveAs as it
    // was.
    if (copy) {
        const QString failure = copy->commit();
        if (!failure.isEmpty())
            return refused(QCoreApplication::translate("SignRun", "The signed copy could not be saved as %1: %2")
                               .arg(pathText(job.saveAs), failure));
        return {SignStatus::Signed, {}, job.saveAs};
    }
    // Without saveAs the host signed openFile in place.
    return {SignStatus::Signed, {}, job.openFile};
}

}  // namespace zv::viewer
