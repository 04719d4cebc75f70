#pragma once

#include <QString>
#include <cstddef>

#include "viewer/DocumentWatch.h"

class QAction;

namespace zv::viewer {

class SignaturePanel;
class ViewerWindow;

// The window's side of signatures: the panel, "Validate all signatures",
// validation once a document's pages show, the handler's dialogs on a
// double click and the watch on the document's file.
class SignatureSupport {
public:
    explicit SignatureSupport(ViewerWindow& window);
    ~SignatureSupport();
    SignatureSupport(const SignatureSupport&) = delete;
    SignatureSupport& operator=(const SignatureSupport&) = delete;

    void opened(const QString& path);
    void closed();
    // Validates every signature now (the file reloaded first when it
    // changed since it was shown).
    void validateAll();
    // The handler's dialogs for one row; a signed version asked for opens
    // in a read-only window.
    void show(std::size_t row);
    // The language changed.
    void retranslate();

    SignaturePanel& panel() { return *panel_; }

private:
    void fileChanged(DocumentWatch::Change change);
    bool reload();
    void updateAction();

    ViewerWindow& window_;
    SignaturePanel* panel_ = nullptr;
    QAction* validate_ = nullptr;
    DocumentWatch watch_;
    QString path_;
    bool busy_ = false;      // the host is validating or showing: events still come
    bool pending_ = false;   // validate again once it is done
    bool firstRun_ = false;  // the document was just opened: the panel shows when it has fields
};

}  // namespace zv::viewer
