// zvpdfviewer [--protected] [FILE]: shows a PDF document and signs it or
// validates its signatures through the product's plug-in. --protected runs
// the plug-in as a sandboxed host would: through its broker.
#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <cstdio>
#include <iostream>

#include "viewer/ViewerCommandLine.h"
#include "viewer/ViewerHelp.h"
#include "viewer/ViewerHost.h"
#include "viewer/ViewerTranslations.h"
#include "viewer/ViewerWindow.h"

int main(int argc, char** argv) {
    // Before the application object, which needs a display.
    if (const auto answered = zv::viewer::answerHelpOrVersion(argc, argv, std::cout)) return *answered;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zvpdfviewer"));
    bool protectedMode = false;
    QString file;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QStringLiteral("--protected")) {
            protectedMode = true;
        } else if (file.isEmpty() && !argument.startsWith(QStringLiteral("--"))) {
            file = argument;
        } else {
            std::fputs(zv::viewer::kViewerUsageLine, stderr);
            return 2;
        }
    }
    // The product's language, as its About dialog last stored it.
    zv::viewer::ViewerTranslations::use(zv::viewer::storedLanguage());
    QApplication::setWindowIcon(zv::viewer::viewerIcon());
    zv::viewer::ViewerWindow window;
    // The plug-ins' dialogs belong to this window: its id goes to the host.
    zv::viewer::ViewerHost host({static_cast<std::uintptr_t>(window.winId()), protectedMode});
    window.setHost(&host);
    window.show();
    if (!file.isEmpty()) window.openFile(file);
    return QApplication::exec();
}
