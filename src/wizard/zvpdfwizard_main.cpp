// zvpdfwizard: the batch wizard. Takes no arguments; all of the work is in
// WizardProgram.
#include <QApplication>

#include "wizard/WizardProgram.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    zv::wizard::runWizardProgram();
    return 0;
}
