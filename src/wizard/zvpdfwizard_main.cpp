// zvpdfwizard: the batch wizard. Takes no arguments but --help and
// --version; all of the work is in WizardProgram.
#include <QApplication>
#include <QIcon>
#include <iostream>

#include "wizard/WizardCommandLine.h"
#include "wizard/WizardProgram.h"

int main(int argc, char** argv) {
    // Before the application object, which needs a display.
    if (const auto answered = zv::wizard::answerHelpOrVersion(argc, argv, std::cout)) return *answered;
    QApplication application(argc, argv);
    // The icon the desktop entry installs.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zvpdfwizard")));
    zv::wizard::runWizardProgram();
    return 0;
}
