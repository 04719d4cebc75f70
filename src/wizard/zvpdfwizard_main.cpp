// zvpdfwizard: the batch wizard. Takes no arguments; all of the work is in
// WizardProgram.
#include <QApplication>
#include <QIcon>

#include "wizard/WizardProgram.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The icon the desktop entry installs.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zvpdfwizard")));
    zv::wizard::runWizardProgram();
    return 0;
}
