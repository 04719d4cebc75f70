#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "viewer/FileStamp.h"
#include "viewer/SignPlacement.h"
#include "viewer/SignRun.h"

class QAction;
class QMenu;
class QPainter;

namespace zv::viewer {

class ViewerWindow;

// The window's signing: "Sign..." signs the open file itself, "Sign and
// save as..." a copy under a new name. Either enters the placing mode, where
// the user drags a rectangle on a page or clicks an empty signature field
// (Esc leaves it); then the host's handler signs, with a progress dialog
// once reading the document takes a while, and the window shows the signed
// file at the same page.
class SigningController : public QObject {
public:
    explicit SigningController(ViewerWindow& window);
    ~SigningController() override;

    void addActions(QMenu& menu);
    QAction* signAction() const { return signAction_; }
    QAction* signAsAction() const { return signAsAction_; }
    // Enabled while a document is shown and the host can sign.
    void updateActions();
    // The window opened (or reopened) this file: how it looks now is what a
    // signature may be added to.
    void noteOpened(const QString& path);

    bool placing() const { return placement_ != nullptr; }
    void stopPlacing();
    // Signs the open file at this placement (the gesture's end); public for
    // callers that place without a gesture.
    void sign(const Placement& placement);

    // Tests answer the name dialog of "Sign and save as..."; empty: cancelled.
    void setSaveAsChooser(std::function<QString()> choose) { chooseSaveAs_ = std::move(choose); }
    // How long the handler reads before the progress dialog shows (tests
    // make it show at once).
    void setProgressDelay(int milliseconds) { progressDelay_ = milliseconds; }
    const std::optional<SignResult>& lastResult() const { return lastResult_; }
    // Rounds of the event loop run while the last signing waited for the handler.
    int lastEventRounds() const { return eventRounds_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startPlacing(bool saveAs);
    void finishGesture(QPoint at);
    void drawOverlay(QPainter& painter) const;
    void tell(const QString& text, const char* objectName);

    ViewerWindow& window_;
    QAction* signAction_ = nullptr;
    QAction* signAsAction_ = nullptr;
    std::unique_ptr<SignPlacement> placement_;
    QString saveAs_;  // the target of the signing being placed; empty: the open file
    std::optional<FileStamp> openedStamp_;
    QString openedPath_;
    bool dragging_ = false;
    QPoint from_, to_;
    bool busy_ = false;
    std::function<QString()> chooseSaveAs_;
    std::optional<SignResult> lastResult_;
    int eventRounds_ = 0;
    int progressDelay_ = 500;
};

}  // namespace zv::viewer
