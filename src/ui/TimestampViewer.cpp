/*
 * Builds the modal time-stamp viewer. fieldTable turns the view's fields into a read-only
 * two-column table, and the constructor adds a TSA-certificate button and a default Close button.
 * showTimestampView runs the dialog over its parent. The dialog keeps its own copy of the view,
 * which the certificate button's lambda reads when clicked.
 */
#include "ui/TimestampViewer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "ui/CatalogueText.h"
#include "ui/DialogRunner.h"
#include "ui/DialogUnits.h"
#include "ui/Viewers.h"

namespace zv::ui {

namespace {

// Catalogue id of the Close button's caption, looked up through catalogueText.
constexpr std::uint32_t kClose = 233;

// The viewer's own words; the catalogue has none for it.
QString viewerText(std::int32_t language, const char16_t* english, const char16_t* russian) {
    // Only language 1 picks the Russian text; every other value, known or not, gives English.
    return QString::fromUtf16(language == 1 ? russian : english);
}

// The fields as a two-column table in a read-only text view: selectable and
// copyable, and long values (hashes, names) wrap, anywhere if they must.
QTextEdit* fieldTable(const std::vector<dialogs::Field>& fields, QWidget* parent) {
    auto* view = new QTextEdit(parent);
    view->setObjectName(QStringLiteral("fields"));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // With no fields the view is returned with no table at all, not a zero-row one.
    if (fields.empty()) return view;
    QTextTableFormat format;
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 30), QTextLength(QTextLength::PercentageLength, 70)});
    QTextCursor cursor(view->document());
    // One row per field, name in the 30% column and value in the 70% one; the loop is bounded by
    // the table's own row count.
    QTextTable* table = cursor.insertTable(static_cast<int>(fields.size()), 2, format);
    for (int row = 0; row < table->rows(); ++row) {
        const dialogs::Field& field = fields[static_cast<std::size_t>(row)];
        table->cellAt(row, 0).firstCursorPosition().insertText(QString::fromStdU16String(field.name));
        table->cellAt(row, 1).firstCursorPosition().insertText(QString::fromStdU16String(field.value));
    }
    // After inserting, the cursor sits past the last cell; moving it to the start keeps the first
    // row in sight when the dialog opens.
    view->moveCursor(QTextCursor::Start);
    return view;
}

}  // namespace

TimestampViewer::TimestampViewer(dialogs::TimestampView view, std::int32_t language, QWidget* parent)
    : QDialog(parent), view_(std::move(view)), language_(language) {
    const DialogUnits du(font());
    setObjectName(QStringLiteral("timestampViewer"));
    setWindowTitle(viewerText(language, u"Time stamp", u"Штамп времени"));
    resize(du.x(300), du.y(170));

    QTextEdit* fields = fieldTable(view_.fields, this);

    tsaCertificate_ = new QPushButton(viewerText(language, u"TSA certificate...", u"Сертификат службы..."), this);
    tsaCertificate_->setObjectName(QStringLiteral("tsaCertificate"));
    tsaCertificate_->setAutoDefault(false);
    // Disabled when the core sent no TSA certificate; the click handler checks the optional again
    // before opening it.
    tsaCertificate_->setEnabled(view_.tsaCertificate.has_value());
    close_ = new QPushButton(catalogueText(kClose, language), this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(tsaCertificate_);
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields);
    layout->addLayout(buttons);

    connect(tsaCertificate_, &QPushButton::clicked, this, [this] {
        if (view_.tsaCertificate) showCertificateView(*view_.tsaCertificate, language_, this);
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    // Focus starts on Close, so Enter or Space dismisses the viewer at once.
    close_->setFocus();
}

void showTimestampView(const dialogs::TimestampView& view, std::int32_t language, QWidget* parent) {
    // Built on the stack and run before returning, so the dialog is destroyed when this function
    // ends.
    TimestampViewer viewer(view, language, parent);
    runDialog(viewer, 0);
}

}  // namespace zv::ui
