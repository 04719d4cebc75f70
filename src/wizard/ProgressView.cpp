/*
 * Builds the progress page: a status line, a progress bar and a two-column list of documents with
 * their results, all driven by a ProgressLogic that is given the batch job, the UI queue and
 * saveSettings. The logic's change callback calls refresh and then notifyStateChanged, so each
 * change the logic reports reaches the widgets first and the wizard second. refresh rebuilds the
 * whole page from the logic's state each time, reusing list items by index rather than clearing
 * the list. makeProgressView is the only way to make the page from outside this file.
 */
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <algorithm>

#include "ui/DialogUnits.h"
#include "wizard/ProgressLogic.h"
#include "wizard/RunViews.h"
#include "wizard/WizardSettings.h"

namespace zv::wizard {
namespace {

QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }

class ProgressView : public PageView {
public:
    ProgressView(WizardModel& model, MessageSink& messages, std::unique_ptr<BatchJob> job,
                 std::unique_ptr<UiQueue> queue)
        : logic_(model, messages, std::move(job), std::move(queue), saveSettings) {
        setObjectName(QStringLiteral("progressPage"));
        const ui::DialogUnits du(font());
        setMinimumSize(du.x(317), du.y(171));

        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("status"));
        status_->setWordWrap(true);
        status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        status_->setGeometry(du.rect(7, 4, 303, 12));

        progress_ = new QProgressBar(this);
        progress_->setObjectName(QStringLiteral("progress"));
        progress_->setTextVisible(false);
        progress_->setGeometry(du.rect(7, 18, 303, 10));
        // The bar and the list start hidden; refresh shows the bar only while the logic is running
        // and shows the list once the logic has been created.
        progress_->hide();

        list_ = new QTreeWidget(this);
        list_->setObjectName(QStringLiteral("documents"));
        list_->setRootIsDecorated(false);
        list_->setSelectionBehavior(QAbstractItemView::SelectRows);
        list_->setColumnCount(2);
        list_->setHeaderLabels({QStringLiteral("Имя файла"), QStringLiteral("Результат")});
        list_->header()->setStretchLastSection(false);
        // Column 0 is 325 plain pixels, not dialog units. With the last section not stretched, the
        // two columns keep their own widths.
        list_->setColumnWidth(0, 325);
        // 80 pixels, widened where the longest outcome would be cut.
        list_->setColumnWidth(
            1, std::max(80, list_->fontMetrics().horizontalAdvance(QString::fromStdU16String(kStopping)) + 16));
        list_->setGeometry(du.rect(7, 34, 303, 133));
        list_->hide();

        // Kept hidden, as the page has it; tests read what it receives.
        documentName_ = new QLabel(QStringLiteral("Имя документа"), this);
        documentName_->setObjectName(QStringLiteral("documentName"));
        documentName_->setGeometry(du.rect(7, 160, 303, 8));
        documentName_->hide();

        // Installed last, because refresh uses every widget made above.
        logic_.setChanged([this] {
            refresh();
            notifyStateChanged();
        });
    }

    PageLogic& logic() override { return logic_; }

    void refresh() override {
        status_->setText(qt(logic_.status()));
        // Nothing here hides the list again, so once shown it stays shown.
        if (logic_.created()) {
            documentName_->setText(qt(logic_.documentName()));
            list_->show();
        }
        progress_->setVisible(logic_.running());
        // Without the bar an error text may take two lines.
        const ui::DialogUnits du(font());
        status_->setGeometry(du.rect(7, 4, 303, logic_.running() ? 12 : 28));
        // A negative total is clamped to 0. A 0..0 range makes QProgressBar show a busy indicator
        // instead of a fill.
        progress_->setRange(0, std::max(0, logic_.total()));
        progress_->setValue(logic_.position());

        const auto& rows = logic_.rows();
        while (list_->topLevelItemCount() > static_cast<int>(rows.size())) delete list_->takeTopLevelItem(0);
        bool added = false;
        // Existing items are reused by index and only missing ones are appended, so a result
        // change just rewrites texts.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i));
            if (item == nullptr) {
                item = new QTreeWidgetItem(list_);
                added = true;
            }
            item->setText(0, qt(rows[i].name));
            item->setText(1, qt(rows[i].result));
        }
        // Scrolls only when rows were appended, so updates to existing results leave the user's
        // scroll position alone.
        if (added) list_->scrollToItem(list_->topLevelItem(list_->topLevelItemCount() - 1));
    }

private:
    ProgressLogic logic_;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* documentName_ = nullptr;
};

}  // namespace

// Public factory for the page class hidden in the anonymous namespace.
std::unique_ptr<PageView> makeProgressView(WizardModel& model, MessageSink& messages, std::unique_ptr<BatchJob> job,
                                           std::unique_ptr<UiQueue> queue) {
    return std::make_unique<ProgressView>(model, messages, std::move(job), std::move(queue));
}

}  // namespace zv::wizard
