/*
 * Keeps the folder page's edits in FoldersLogic and moves them into the model's batch settings.
 * fill copies the stored folders in, the edits and the additional-settings dialog change the
 * page's copies, and next saves them back before checking that the input folder exists and holds
 * documents and, when signing, that the output folder can be made. Sign and verify keep separate
 * input and error folders, and mode_ picks which of them the page touches. FoldersView is the Qt
 * side and pushes every edit change into the logic.
 */
#include "wizard/FoldersPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "batch/BatchEngine.h"
#include "ui/DialogRunner.h"
#include "ui/DialogUnits.h"
#include "wizard/AdditionalSettingsDialog.h"
#include "wizard/FolderBrowse.h"
#include "wizard/FolderCheck.h"
#include "wizard/PageView.h"
#include "wizard/PageViews.h"

namespace zv::wizard {

void FoldersLogic::fill() {
    const batch::BatchSettings& s = model_.settings;
    // The mode is captured here, so later page calls follow the mode that was current at fill
    // time.
    mode_ = model_.mode;
    signIn_ = s.DirInForSign;
    signOut_ = s.DirTrueForSign;
    signError_ = s.DirFalseForSign;
    verifyIn_ = s.DirInForVerify;
    verifySuccess_ = s.DirTrueForVerify;
    verifyError_ = s.DirFalseForVerify;
    log_ = s.DirLog;
    // Any non-zero stored value reads as checked.
    ignoreErrors_ = s.IgnoreErrors != 0;
}

void FoldersLogic::save() {
    batch::BatchSettings& s = model_.settings;
    if (mode_ == Mode::Sign) {
        // Input and output are trimmed here; the error and log folders are written as the page
        // holds them, trimmed only if they came through takeAdditional.
        s.DirInForSign = trimFolder(signIn_);
        s.DirTrueForSign = trimFolder(signOut_);
        s.DirFalseForSign = signError_;
    } else {
        s.DirInForVerify = trimFolder(verifyIn_);
        s.DirTrueForVerify = trimFolder(verifySuccess_);
        s.DirFalseForVerify = verifyError_;
    }
    s.DirLog = log_;
    // Kept as stored unless the page changed it.
    if ((s.IgnoreErrors != 0) != ignoreErrors_) s.IgnoreErrors = ignoreErrors_ ? 1 : 0;
}

unsigned FoldersLogic::buttons() const {
    // Next needs a non-blank input folder, and in sign mode a non-blank output folder too; text of
    // blanks alone counts as empty.
    const bool ready = !trimFolder(input()).empty() && (mode_ == Mode::Verify || !trimFolder(signOut_).empty());
    return ready ? (BackButton | NextButton) : BackButton;
}

std::u16string FoldersLogic::inputLabel() const {
    return mode_ == Mode::Sign ? u"Директория с документами на подпись:"
                               : u"Директория с документами для проверки подписи:";
}

// The conditional yields a reference to the current mode's member, so one assignment serves both
// modes.
void FoldersLogic::setInput(std::u16string folder) { (mode_ == Mode::Sign ? signIn_ : verifyIn_) = std::move(folder); }

// The output edit feeds only the sign mode's output folder.
void FoldersLogic::setOutput(std::u16string folder) { signOut_ = std::move(folder); }

bool FoldersLogic::next() {
    save();
    const batch::BatchSettings& s = model_.settings;
    const std::u16string& input = mode_ == Mode::Sign ? s.DirInForSign : s.DirInForVerify;
    // The check runs on the saved, trimmed text and creates the folder if it is missing.
    if (!checkFolder(input, messages_)) return false;
    // When CountDocuments finds nothing, the page stays put with the empty-folder message.
    if (batch::BatchEngine::CountDocuments(input) == 0) {
        messages_.show({Message::Icon::Error, u"Директория с файлами для обработки пуста: " + input});
        return false;
    }
    // Verify mode has no output folder to check.
    return mode_ == Mode::Verify || checkFolder(s.DirTrueForSign, messages_);
}

AdditionalValues FoldersLogic::additional() const {
    const std::int32_t overwrite =
        mode_ == Mode::Sign ? model_.settings.RewriteFileOnSign : model_.settings.RewriteFileOnVerify;
    // The overwrite flag is read straight from the model, since the page keeps no copy of it.
    return {trimFolder(log_), mode_ == Mode::Sign ? signError_ : verifyError_, verifySuccess_, ignoreErrors_,
            overwrite != 0};
}

void FoldersLogic::takeAdditional(const AdditionalValues& values) {
    log_ = trimFolder(values.log);
    (mode_ == Mode::Sign ? signError_ : verifyError_) = trimFolder(values.error);
    // Only verify mode has a success folder, so a value given in sign mode is ignored.
    if (mode_ == Mode::Verify) verifySuccess_ = trimFolder(values.success);
    ignoreErrors_ = values.ignoreErrors;
    std::int32_t& overwrite =
        mode_ == Mode::Sign ? model_.settings.RewriteFileOnSign : model_.settings.RewriteFileOnVerify;
    // A stored value other than 0 and 1 stays while the box keeps its state.
    if ((overwrite != 0) != values.overwrite) overwrite = values.overwrite ? 1 : 0;
}

namespace {

QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }

class FoldersView : public PageView {
public:
    FoldersView(WizardModel& model, MessageSink& messages) : logic_(model, messages), messages_(messages) {
        setObjectName(QStringLiteral("foldersPage"));
        const ui::DialogUnits du(font());
        setMinimumSize(du.x(318), du.y(160));

        auto* prompt = new QLabel(QStringLiteral("Укажите директории для документов PDF:"), this);
        prompt->setGeometry(du.rect(21, 6, 280, 8));

        inputLabel_ = new QLabel(this);
        inputLabel_->setObjectName(QStringLiteral("inputLabel"));
        inputLabel_->setGeometry(du.rect(21, 24, 280, 8));
        input_ = edit(QStringLiteral("inputFolder"), du.rect(21, 34, 226, 14));
        browseInput_ = button(QStringLiteral("browseInput"), QStringLiteral("Обзор..."), du.rect(252, 34, 50, 14));

        outputLabel_ = new QLabel(QStringLiteral("Директория для подписанных документов:"), this);
        outputLabel_->setObjectName(QStringLiteral("outputLabel"));
        outputLabel_->setGeometry(du.rect(21, 56, 280, 8));
        output_ = edit(QStringLiteral("outputFolder"), du.rect(21, 66, 226, 14));
        browseOutput_ = button(QStringLiteral("browseOutput"), QStringLiteral("Обзор..."), du.rect(252, 66, 50, 14));

        auto* additional =
            button(QStringLiteral("additional"), QStringLiteral("Дополнительно..."), du.rect(232, 138, 70, 14));

        // Each keystroke reaches the logic at once, so notifyStateChanged can have buttons()
        // re-evaluate Next.
        connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
            logic_.setInput(text.toStdU16String());
            notifyStateChanged();
        });
        connect(output_, &QLineEdit::textChanged, this, [this](const QString& text) {
            logic_.setOutput(text.toStdU16String());
            notifyStateChanged();
        });
        connect(browseInput_, &QPushButton::clicked, this, [this] { browseFolder(this, *input_); });
        connect(browseOutput_, &QPushButton::clicked, this, [this] { browseFolder(this, *output_); });
        connect(additional, &QPushButton::clicked, this, [this] { openAdditional(); });
    }

    PageLogic& logic() override { return logic_; }

    void refresh() override {
        inputLabel_->setText(qt(logic_.inputLabel()));
        // Copies first: setting one edit hands its text to the logic.
        const std::u16string input = logic_.input(), output = logic_.output();
        input_->setText(qt(input));
        output_->setText(qt(output));
        // The logic decides whether the output row shows, and all three of its widgets follow
        // together.
        const bool shown = logic_.outputShown();
        for (QWidget* widget : {static_cast<QWidget*>(outputLabel_), static_cast<QWidget*>(output_),
                                static_cast<QWidget*>(browseOutput_)})
            widget->setVisible(shown);
    }

private:
    QLineEdit* edit(const QString& name, const QRect& at) {
        // The helpers create children parented to the page and give them object names.
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setGeometry(at);
        return edit;
    }
    QPushButton* button(const QString& name, const QString& text, const QRect& at) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setGeometry(at);
        return button;
    }

    void openAdditional() {
        // The dialog edits its own AdditionalSettings, seeded from the logic; after it returns,
        // the page takes back whatever values it holds.
        AdditionalSettings settings(logic_.mode(), logic_.additional(), messages_);
        AdditionalSettingsDialog dialog(settings, this);
        ui::runDialog(dialog, 0);
        logic_.takeAdditional(settings.values());
    }

    FoldersLogic logic_;
    MessageSink& messages_;
    QLabel* inputLabel_ = nullptr;
    QLineEdit* input_ = nullptr;
    QPushButton* browseInput_ = nullptr;
    QLabel* outputLabel_ = nullptr;
    QLineEdit* output_ = nullptr;
    QPushButton* browseOutput_ = nullptr;
};

}  // namespace

std::unique_ptr<PageView> makeFoldersView(WizardModel& model, MessageSink& messages) {
    return std::make_unique<FoldersView>(model, messages);
}

}  // namespace zv::wizard
