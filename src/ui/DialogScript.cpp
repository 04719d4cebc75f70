/*
 * Turns a script text into ScriptLine entries and plays them against whichever modal dialog is on
 * top. parseScript splits the text into words per line. startScriptFromEnvironment is called by
 * runDialog before each exec and creates a ScriptPlayer when the script is new. Every 50 ms the
 * player runs the front line through playLine once the active modal widget's object name matches
 * that line's dialog. After 20 seconds without progress it reports the problem on stderr, drops
 * the remaining lines and rejects the dialog on top.
 */
#include "ui/DialogScript.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zv::ui {

// Each line is trimmed and split on spaces, with runs of spaces collapsed. The first two words
// become dialog and action and the rest become arguments; a line with fewer than two words is
// dropped.
std::deque<ScriptLine> parseScript(const QString& text) {
    std::deque<ScriptLine> lines;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2) continue;
        ScriptLine entry{words.takeFirst(), words.takeFirst(), words};
        // "type" keeps the rest of the line, spaces and all.
        if (entry.action == QLatin1String("type") && entry.arguments.size() > 1) {
            const QString child = entry.arguments.first();
            // For "pin type code  a b" the search starts after "code" and finds the space at its
            // end, so the text becomes " a b", keeping the extra space. A line with only "type
            // code" keeps arguments [code] and types an empty text.
            const qsizetype at = line.indexOf(QLatin1Char(' '), line.indexOf(child) + child.size());
            entry.arguments = {child, line.mid(at + 1)};
        }
        lines.push_back(std::move(entry));
    }
    return lines;
}

namespace {

// Looks the child up by the object name given as the first argument; findChild searches all
// descendants.
template <typename T>
T* child(QWidget& dialog, const ScriptLine& line) {
    if (line.arguments.isEmpty()) return nullptr;
    return dialog.findChild<T*>(line.arguments.first());
}

// The message reads "dialog action arguments: reason" so the failing line can be found in the
// script.
std::optional<QString> fail(const ScriptLine& line, const char* why) {
    return QStringLiteral("%1 %2 %3: %4")
        .arg(line.dialog, line.action, line.arguments.join(QLatin1Char(' ')), QString::fromLatin1(why));
}

// The second argument as a number; a missing or non-numeric argument gives 0, so "sort list" sorts
// column 0.
int numberArgument(const ScriptLine& line) { return line.arguments.size() > 1 ? line.arguments.at(1).toInt() : 0; }

}  // namespace

std::optional<QString> playLine(QWidget& dialog, const ScriptLine& line, const QString& shotFolder) {
    const QString& action = line.action;
    if (action == QLatin1String("accept") || action == QLatin1String("reject")) {
        auto* modal = qobject_cast<QDialog*>(&dialog);
        if (modal == nullptr) return fail(line, "not a dialog");
        action == QLatin1String("accept") ? modal->accept() : modal->reject();
        return std::nullopt;
    }
    if (action == QLatin1String("shot")) {
        if (line.arguments.isEmpty()) return fail(line, "no file");
        const QString path = QDir(shotFolder).filePath(line.arguments.first());
        // mkpath creates any subfolders named in the file argument before saving the grabbed
        // image.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!dialog.grab().save(path)) return fail(line, "cannot save");
        return std::nullopt;
    }
    if (action == QLatin1String("click") || action == QLatin1String("check")) {
        auto* button = child<QAbstractButton>(dialog, line);
        if (button == nullptr) return fail(line, "no such button");
        if (!button->isEnabled()) return fail(line, "disabled");
        // Queued: a button that opens a dialog of its own must not do it
        // inside this call, or the nested dialog would wait for a player
        // that cannot run until it closes.
        if (action == QLatin1String("click") || button->isChecked() != (numberArgument(line) != 0))
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        return std::nullopt;
    }
    if (action == QLatin1String("select") || action == QLatin1String("sort")) {
        auto* view = child<QAbstractItemView>(dialog, line);
        if (view == nullptr || view->model() == nullptr) return fail(line, "no such list");
        if (action == QLatin1String("sort")) {
            auto* tree = qobject_cast<QTreeView*>(view);
            if (tree == nullptr) return fail(line, "no header");
            emit tree->header()->sectionClicked(numberArgument(line));
            return std::nullopt;
        }
        // Only top-level rows in column 0 can be chosen. Focus is set first, as a user's click
        // would set it, before the row becomes current.
        const QModelIndex index = view->model()->index(numberArgument(line), 0);
        if (!index.isValid()) return fail(line, "no such row");
        view->setFocus();
        view->setCurrentIndex(index);
        return std::nullopt;
    }
    if (action == QLatin1String("type")) {
        auto* edit = child<QLineEdit>(dialog, line);
        if (edit == nullptr) return fail(line, "no such edit");
        // setText replaces the whole text at once; textEdited is not emitted, only textChanged.
        edit->setText(line.arguments.size() > 1 ? line.arguments.at(1) : QString());
        return std::nullopt;
    }
    return fail(line, "unknown action");
}

namespace {

// Plays the lines one at a time as their dialogs come to the top.
class ScriptPlayer {
public:
    // The timer polls every 50 ms, and waiting_ measures how long the front line has waited.
    ScriptPlayer(std::deque<ScriptLine> lines, QString shotFolder)
        : lines_(std::move(lines)), shotFolder_(std::move(shotFolder)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { step(); });
        timer_.start(50);
        waiting_.start();
    }

private:
    void step() {
        // Only the active modal widget is considered, so lines aimed at a dialog under another
        // modal one wait.
        QWidget* top = QApplication::activeModalWidget();
        if (lines_.empty()) {
            // A dialog left open after the last line would wait for ever.
            if (top == nullptr)
                waiting_.restart();
            else if (waiting_.elapsed() > kPatienceMs)
                giveUp(top, QStringLiteral("no line left for %1").arg(top->objectName()));
            return;
        }
        const ScriptLine& line = lines_.front();
        // The front line keeps waiting while another dialog, or none, is on top; after kPatienceMs
        // the script gives up.
        if (top == nullptr || top->objectName() != line.dialog) {
            if (waiting_.elapsed() > kPatienceMs) giveUp(top, QStringLiteral("%1 never came up").arg(line.dialog));
            return;
        }
        // The line is copied before pop_front, which would otherwise leave the reference dangling.
        const ScriptLine current = line;
        lines_.pop_front();
        waiting_.restart();
        if (const auto error = playLine(*top, current, shotFolder_)) giveUp(top, *error);
    }

    // top may be null when no modal dialog is open, and then the failure is only reported.
    // Clearing the lines means a dialog still open afterwards gets "no line left" after another 20
    // seconds.
    void giveUp(QWidget* top, const QString& why) {
        std::fprintf(stderr, "dialog script: %s\n", why.toLocal8Bit().constData());
        lines_.clear();
        waiting_.restart();
        if (auto* modal = qobject_cast<QDialog*>(top)) modal->reject();
    }

    static constexpr qint64 kPatienceMs = 20000;
    std::deque<ScriptLine> lines_;
    QString shotFolder_;
    QTimer timer_;
    QElapsedTimer waiting_;
};

}  // namespace

// The identity is the path, a NUL byte and the file contents, so editing the script under the same
// path starts a new player. Replacing the player destroys the old one together with its timer.
void startScriptFromEnvironment() {
    // A new script (another file, or new lines in it) replaces a finished or
    // stale one; the same script is played once.
    static std::unique_ptr<ScriptPlayer> player;
    static QByteArray started;
    const QString path = qEnvironmentVariable("ZVPDF_UI_SCRIPT");
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dialog script: cannot read %s\n", path.toLocal8Bit().constData());
        return;
    }
    const QByteArray text = file.readAll();
    const QByteArray identity = path.toUtf8() + '\0' + text;
    if (player != nullptr && identity == started) return;
    started = identity;
    // Screenshots go to the folder named by ZVPDF_UI_SHOTS, or to the current directory when that
    // variable is unset.
    player = std::make_unique<ScriptPlayer>(parseScript(QString::fromUtf8(text)),
                                            qEnvironmentVariable("ZVPDF_UI_SHOTS", QDir::currentPath()));
}

}  // namespace zv::ui
