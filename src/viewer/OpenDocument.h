#pragma once

#include <QString>
#include <memory>

namespace Poppler {
class Document;
}

namespace zv::viewer {

enum class OpenFailure { None, Missing, Damaged, Locked };

struct OpenResult {
    std::unique_ptr<Poppler::Document> document;  // set exactly when failure is None
    OpenFailure failure = OpenFailure::None;
};

// Loads a PDF file for showing. A file that is not there (or not a file),
// that the renderer cannot read or that has no pages, or that stays locked
// by a password, is a failure with no document.
OpenResult openDocument(const QString& path);

// What the user is told when a file cannot be opened.
QString openFailureText(OpenFailure failure, const QString& path);

}  // namespace zv::viewer
