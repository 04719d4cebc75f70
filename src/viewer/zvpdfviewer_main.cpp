// zvpdfviewer: shows a PDF document; the file comes as the one argument, or
// is opened from the window.
#include <QApplication>
#include <QStringList>

#include "viewer/ViewerWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zvpdfviewer"));
    zv::viewer::ViewerWindow window;
    window.show();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 2) window.openFile(arguments.at(1));
    return QApplication::exec();
}
