/*
 * Runs the batch wizard. When batch::IsHostInstalled answers false, only a plain-text warning box
 * is shown. Otherwise a WizardModel is filled from the stored settings, and a WizardFrame runs as
 * a dialog on it until closed. Both paths answer 0.
 */
#include "wizard/WizardProgram.h"

#include <QMessageBox>
#include <QPushButton>

#include "batch/HostDetection.h"
#include "ui/DialogRunner.h"
#include "wizard/QtMessageSink.h"
#include "wizard/RunViews.h"
#include "wizard/WizardFrame.h"
#include "wizard/WizardModel.h"
#include "wizard/WizardSettings.h"

namespace zv::wizard {

void showHostMissing() {
    QMessageBox box(QMessageBox::Warning, QString::fromStdU16String(kWizardCaption),
                    QString::fromStdU16String(kHostMissing), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("hostMissing"));
    // Plain text, so the message is shown as written and never read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setObjectName(QStringLiteral("ok"));
    ui::runDialog(box, 0);
}

int runWizardProgram() {
    if (!batch::IsHostInstalled()) {
        showHostMissing();
        return 0;
    }
    WizardModel model;
    loadSettings(model);
    WizardFrame frame(model, makeEngineJob(), desktopOpener());
    ui::runDialog(frame, 0);
    return 0;
}

}  // namespace zv::wizard
