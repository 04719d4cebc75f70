/*
 * Builds a modal, read-only window for one dialogs::CertificateView: a heading with a painted
 * picture and the title, three tabs, and a Close button that accepts. The constructor calls
 * makeGeneral, makeDetails and makePath in tab order. Each of them builds its page and stores its
 * widgets in members that the header's accessors expose. The general fields go into a two-column
 * rich-text table. Every field goes into a list whose current row fills a value box below it. The
 * path is shown as a nested chain with a status mark per element and one overall status line. All
 * labels come from viewerText in the given language, and showCertificateView runs the viewer once
 * through runDialog.
 */
#include "ui/CertificateViewer.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/CertificateViewerStrings.h"
#include "ui/DialogRunner.h"
#include "ui/DialogUnits.h"
#include "ui/Viewers.h"

namespace zv::ui {

namespace {

// qt converts the core's UTF-16 strings; text fetches a viewer label in the requested language and
// converts it the same way.
QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }
QString text(ViewerText id, std::int32_t language) { return qt(viewerText(id, language)); }

// kGood and kBad colour the icons, the status column and the overall path status, so a mark and
// its text always share a colour.
const QColor kGood(0x2e, 0x7d, 0x32);
const QColor kBad(0xc6, 0x28, 0x28);

// A round mark: a tick on green for a good element, a cross on red for a bad one.
QIcon statusIcon(bool good) {
    // The circle is inset by 1 pixel (14 wide in a 16 pixel map) so its antialiased edge is not
    // clipped; the white 2-pixel pen then draws either the three-point tick or two diagonals from
    // 5.5 to 10.5.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(good ? kGood : kBad);
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (good) {
        const QPointF tick[] = {{4.5, 8.5}, {7.0, 11.0}, {11.5, 5.0}};
        painter.drawPolyline(tick, 3);
    } else {
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    }
    return QIcon(pixmap);
}

// A sheet with a seal, beside the title.
QPixmap certificatePicture() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x60, 0x70, 0x80), 1));
    painter.setBrush(QColor(0xfb, 0xf8, 0xec));
    painter.drawRect(QRectF(2.5, 4.5, 27, 21));
    painter.setPen(QPen(QColor(0x90, 0x9a, 0xa6), 1.5));
    // The first two lines (y 9.5 and 13.5) run to x 26; the third (17.5 fails y < 17) stops at x
    // 16, which leaves room for the seal drawn from x 16 to 26.
    for (const double y : {9.5, 13.5, 17.5}) painter.drawLine(QPointF(6, y), QPointF(y < 17 ? 26 : 16, y));
    // The ribbon is painted before the seal so the seal's circle covers the ribbon's top edge.
    QPainterPath ribbon;
    ribbon.moveTo(20, 24);
    ribbon.lineTo(18, 31);
    ribbon.lineTo(21.5, 29);
    ribbon.lineTo(24, 31);
    ribbon.lineTo(24, 24);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xa3, 0x1f, 0x1f));
    painter.drawPath(ribbon);
    painter.setBrush(QColor(0xd4, 0x3a, 0x2f));
    painter.drawEllipse(QRectF(16, 16, 10, 10));
    return pixmap;
}

// A row of the details list shows its value on one line; the box below
// shows it whole.
QString oneLine(const QString& value) {
    // Only line feeds and carriage returns are replaced, one space each, so "a\r\nb" becomes "a
    // b" with two spaces; other characters stay as they are.
    QString line = value;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

// The path is always open: no expand marks beside its elements.
class PathTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Drawing nothing here removes the branch lines and expand marks; with
    // setItemsExpandable(false) and expandAll in makePath, the nesting shows only as indentation.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};

// Copies the active highlight colours into the inactive group, so the selected row looks the same
// while focus is elsewhere, for example in the value box.
void keepSelectionVisible(QWidget* view) {
    QPalette palette = view->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    view->setPalette(palette);
}

}  // namespace

CertificateViewer::CertificateViewer(const dialogs::CertificateView& view, std::int32_t language, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("certificateViewer"));
    setWindowTitle(text(ViewerText::Caption, language));
    setModal(true);
    // Dialog units scale with the font, so the minimum size of 240x230 units and the start size of
    // 300x300 units grow with larger fonts.
    const DialogUnits du(font());
    setMinimumSize(du.x(240), du.y(230));
    resize(du.x(300), du.y(300));

    auto* layout = new QVBoxLayout(this);

    auto* heading = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(certificatePicture());
    picture->setAlignment(Qt::AlignTop);
    heading->addWidget(picture);
    title_ = new QLabel(qt(view.title), this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The tooltip keeps the full title reachable when the ignored width policy cuts it at the
    // edge.
    title_->setToolTip(title_->text());
    // An unbreakable title is cut at the edge instead of widening the window.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont big = title_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title_->setFont(big);
    heading->addWidget(title_, 1);
    layout->addLayout(heading);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(makeGeneral(view), text(ViewerText::General, language));
    tabs_->addTab(makeDetails(view, language), text(ViewerText::Details, language));
    tabs_->addTab(makePath(view, language), text(ViewerText::Path, language));
    layout->addWidget(tabs_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = new QPushButton(text(ViewerText::Close, language), this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setDefault(true);
    close_->setMinimumWidth(du.x(50));
    // Close only accepts; showCertificateView ignores the result, so accept and reject behave
    // alike.
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
}

QWidget* CertificateViewer::makeGeneral(const dialogs::CertificateView& view) {
    general_ = new QTextEdit;
    general_->setObjectName(QStringLiteral("general"));
    general_->setReadOnly(true);
    general_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Serial numbers and keys have no spaces: they break anywhere.
    general_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // With no general fields the tab is an empty read-only box with no table.
    if (view.general.empty()) return general_;

    QTextCursor cursor(general_->document());
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 34), QTextLength(QTextLength::PercentageLength, 66)});
    // One table row per general entry. The name column takes 34% and the value column 66% of a
    // full-width, borderless table.
    QTextTable* table = cursor.insertTable(static_cast<int>(view.general.size()), 2, format);
    QTextCharFormat nameFormat;
    nameFormat.setFontWeight(QFont::Bold);
    for (std::size_t row = 0; row < view.general.size(); ++row) {
        const int at = static_cast<int>(row);
        table->cellAt(at, 0).firstCursorPosition().insertText(qt(view.general[row].name), nameFormat);
        table->cellAt(at, 1).firstCursorPosition().insertText(qt(view.general[row].value));
    }
    // Inserting leaves the cursor at the end; moving it to the start makes the tab open scrolled
    // to the top.
    general_->moveCursor(QTextCursor::Start);
    return general_;
}

QWidget* CertificateViewer::makeDetails(const dialogs::CertificateView& view, std::int32_t language) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    details_ = new QTreeWidget(page);
    details_->setObjectName(QStringLiteral("details"));
    details_->setColumnCount(2);
    details_->setHeaderLabels({text(ViewerText::Field, language), text(ViewerText::Value, language)});
    details_->setRootIsDecorated(false);
    details_->setUniformRowHeights(true);
    details_->setAllColumnsShowFocus(true);
    details_->setSelectionMode(QAbstractItemView::SingleSelection);
    details_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    details_->setTextElideMode(Qt::ElideRight);
    details_->header()->setStretchLastSection(true);
    details_->setColumnWidth(0, DialogUnits(font()).x(110));
    keepSelectionVisible(details_);
    for (const auto& field : view.details) {
        // Column 1 shows the one-line form, while UserRole on that column keeps the original value
        // with its line breaks for the box below.
        auto* item = new QTreeWidgetItem(details_, {qt(field.name), oneLine(qt(field.value))});
        item->setData(1, Qt::UserRole, qt(field.value));
    }
    layout->addWidget(details_, 3);

    detailValue_ = new QPlainTextEdit(page);
    detailValue_->setObjectName(QStringLiteral("detailValue"));
    detailValue_->setReadOnly(true);
    detailValue_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->addWidget(detailValue_, 2);

    // The item is null when there is no current row, and then the box is emptied instead of
    // showing a stale value.
    connect(details_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        detailValue_->setPlainText(item != nullptr ? item->data(1, Qt::UserRole).toString() : QString());
    });
    // Runs after the connect so the lambda fills the value box with the first field as soon as the
    // page opens.
    if (details_->topLevelItemCount() > 0) details_->setCurrentItem(details_->topLevelItem(0));
    return page;
}

QWidget* CertificateViewer::makePath(const dialogs::CertificateView& view, std::int32_t language) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    path_ = new PathTree(page);
    path_->setObjectName(QStringLiteral("path"));
    path_->setColumnCount(2);
    path_->setHeaderLabels({text(ViewerText::Certificate, language), text(ViewerText::Status, language)});
    path_->setSelectionMode(QAbstractItemView::SingleSelection);
    path_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    path_->setItemsExpandable(false);
    path_->setTextElideMode(Qt::ElideRight);
    path_->setColumnWidth(0, DialogUnits(font()).x(170));
    keepSelectionVisible(path_);
    // Each element is issued by the one above it: root first, the certificate last.
    QTreeWidgetItem* above = nullptr;
    for (const auto& element : view.path) {
        const QStringList texts = {qt(element.name), qt(element.status)};
        auto* item = above == nullptr ? new QTreeWidgetItem(path_, texts) : new QTreeWidgetItem(above, texts);
        item->setIcon(0, statusIcon(element.good));
        item->setForeground(1, element.good ? kGood : kBad);
        item->setToolTip(0, texts[0]);
        item->setToolTip(1, texts[1]);
        above = item;
    }
    // The user cannot expand items, so without expandAll only the first element would be visible.
    path_->expandAll();
    // Selects the deepest element, the last in view.path; with an empty path nothing is selected.
    if (above != nullptr) path_->setCurrentItem(above);
    layout->addWidget(path_, 1);

    auto* caption = new QLabel(text(ViewerText::PathStatus, language), page);
    layout->addWidget(caption);
    auto* status = new QHBoxLayout;
    auto* mark = new QLabel(page);
    // The overall mark follows view.pathGood, which is separate from the per-element good flags.
    mark->setPixmap(statusIcon(view.pathGood).pixmap(16, 16));
    mark->setAlignment(Qt::AlignTop);
    status->addWidget(mark);
    pathStatus_ = new QLabel(qt(view.pathStatus), page);
    pathStatus_->setObjectName(QStringLiteral("pathStatus"));
    pathStatus_->setTextFormat(Qt::PlainText);
    pathStatus_->setWordWrap(true);
    pathStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Like the title, a long status wraps or is cut rather than widening the window.
    pathStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = pathStatus_->font();
    bold.setBold(true);
    pathStatus_->setFont(bold);
    QPalette palette = pathStatus_->palette();
    palette.setColor(QPalette::WindowText, view.pathGood ? kGood : kBad);
    pathStatus_->setPalette(palette);
    status->addWidget(pathStatus_, 1);
    layout->addLayout(status);
    return page;
}

// Passing 0 as the native parent means no foreign owner is set; the viewer's own Qt parent, if
// any, is what it stays over.
void showCertificateView(const dialogs::CertificateView& view, std::int32_t language, QWidget* parent) {
    CertificateViewer viewer(view, language, parent);
    runDialog(viewer, 0);
}

}  // namespace zv::ui
