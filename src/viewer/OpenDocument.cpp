/*
 * Turns a path into a loaded renderer document or one failure reason, and turns that reason into
 * the translated text the user sees. The path must name a file before loading is tried; after
 * loading, no document or no pages counts as Damaged and a password lock as Locked.
 */
#include "viewer/OpenDocument.h"

#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zv::viewer {

OpenResult openDocument(const QString& path) {
    OpenResult result;
    if (!QFileInfo(path).isFile()) {
        result.failure = OpenFailure::Missing;
        return result;
    }
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) {
        result.failure = OpenFailure::Damaged;
    } else if (document->isLocked()) {
        result.failure = OpenFailure::Locked;
    } else if (document->numPages() < 1) {
        result.failure = OpenFailure::Damaged;
    } else {
        // Only this branch moves the document into the result; on each failure it is released when
        // the function returns.
        result.document = std::move(document);
    }
    return result;
}

QString openFailureText(OpenFailure failure, const QString& path) {
    // The path is shown with the platform's separators, such as backslashes on Windows.
    const QString name = QDir::toNativeSeparators(path);
    switch (failure) {
        case OpenFailure::None:
            return {};
        case OpenFailure::Missing:
            return QCoreApplication::translate("OpenDocument", "The file \"%1\" was not found.").arg(name);
        case OpenFailure::Damaged:
            return QCoreApplication::translate("OpenDocument", "The file \"%1\" is damaged or is not a PDF document.")
                .arg(name);
        case OpenFailure::Locked:
            return QCoreApplication::translate("OpenDocument",
                                               "The file \"%1\" is protected by a password and cannot be opened.")
                .arg(name);
    }
    // Reached only for a value outside the enum's named cases.
    return {};
}

}  // namespace zv::viewer
