#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

#include "viewer/RecentFiles.h"

class QAction;
class QLabel;
class QMenu;

namespace zv::viewer {

class PageView;
class SignatureSupport;
class SigningController;
class ViewerHost;

// The viewer's main window: one document at a time, opened from the File
// menu, the recent files or by dropping a .pdf file on the window. The list
// of recent files lives in the user's hive and is saved after every open.
class ViewerWindow : public QMainWindow {
public:
    explicit ViewerWindow(QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // Shows the file, or tells why it cannot and keeps what was shown.
    bool openFile(const QString& path);
    void closeFile();

    // The host signing and validation go through; none: a plain viewer.
    // Not owned: one host serves every window of the process.
    void setHost(ViewerHost* host);
    ViewerHost* host() const { return host_; }

    const QString& filePath() const { return path_; }
    PageView& pageView() { return *view_; }
    const RecentFiles& recentFiles() const { return recent_; }
    SigningController& signing() { return *signing_; }
    // The two parts of the status bar.
    QString pageText() const;
    QString zoomText() const;

    // Signatures: the "Signatures" menu the signing and validation actions
    // go into, and a window that shows a signed revision (read-only: no
    // signing there).
    QMenu* signatureMenu() const { return signatureMenu_; }
    void markSignedVersion();
    bool signedVersion() const { return signedVersion_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createMenus();
    void createSignatureMenu();
    void createHelpMenu();
    // Shows every text in the language installed now (ViewerTranslations).
    void retranslate();
    void chooseFile();
    void updateRecentMenu();
    void updateState();

    PageView* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* closeAction_ = nullptr;
    QList<QAction*> documentActions_;
    QString path_;
    RecentFiles recent_;
    ViewerHost* host_ = nullptr;
    QMenu* signatureMenu_ = nullptr;
    std::unique_ptr<SignatureSupport> signatures_;
    SigningController* signing_ = nullptr;
    bool signedVersion_ = false;
};

}  // namespace zv::viewer
