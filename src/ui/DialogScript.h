#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

class QWidget;

namespace zv::ui {

// A scripted user for end-to-end runs in processes a test cannot reach
// (the host, the broker): when ZVPDF_UI_SCRIPT names a file, its lines are
// played against the dialogs as they come up. A line is
//     <dialog object name> <action> [<child object name>] [<argument>...]
// with the actions
//     click <button>          press a button
//     check <box> 0|1         set a check box or radio button by clicking it
//     select <view> <row>     select a row of a list
//     sort <view> <column>    click a column header
//     type <edit> <text...>   replace an edit's text
//     shot <file>             save the dialog as PNG (relative to ZVPDF_UI_SHOTS)
//     accept | reject         end the dialog
// Lines starting with # and empty lines are skipped. A line waits until the
// topmost dialog has its name; one that cannot run is reported on stderr and
// the dialog is rejected, so a broken script ends instead of hanging.
struct ScriptLine {
    QString dialog;
    QString action;
    QStringList arguments;
};

std::deque<ScriptLine> parseScript(const QString& text);

// Runs one line against `dialog`; an error text when it could not. Clicks
// are queued: they happen when the event loop next runs.
std::optional<QString> playLine(QWidget& dialog, const ScriptLine& line, const QString& shotFolder);

// Starts playing the file named by ZVPDF_UI_SCRIPT, once per process.
void startScriptFromEnvironment();

}  // namespace zv::ui
