/*
 * Lays out the signature properties window at fixed dialog-unit positions and takes every decision
 * from PropertiesState: which icons and catalogue texts to show, the five read-only fields, and
 * whether the time-stamp button works. The small helpers each create one child widget and place it
 * by the same font's dialog units. The "Show..." buttons call present, which asks the request's
 * callback for a view and opens either its viewer or an error report while the window stays open.
 * The other buttons end the dialog with done() and a PropertiesState::Action code.
 */
#include "ui/PropertiesDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "ui/CatalogueText.h"
#include "ui/DialogEntries.h"
#include "ui/DialogRunner.h"
#include "ui/DialogUnits.h"
#include "ui/StatusIcons.h"
#include "ui/Viewers.h"

namespace zv::ui {

namespace {

constexpr std::uint32_t kCaption = 215;
constexpr std::uint32_t kSummary = 216;
constexpr std::uint32_t kAdditional = 217;
constexpr std::uint32_t kVersioning = 218;
constexpr std::uint32_t kSignedBy = 219;
constexpr std::uint32_t kShowTimestamp = 222;
constexpr std::uint32_t kSigningTime = 223;
constexpr std::uint32_t kReason = 224;
constexpr std::uint32_t kLocation = 225;
constexpr std::uint32_t kContact = 226;
constexpr std::uint32_t kRevision = 227;
constexpr std::uint32_t kCheckSigned = 228;
constexpr std::uint32_t kShowCertificate = 229;
constexpr std::uint32_t kCertificateHint = 230;
constexpr std::uint32_t kViewSigned = 231;
constexpr std::uint32_t kValidate = 232;
constexpr std::uint32_t kClose = 233;
constexpr std::uint32_t kIconInformation = 130;

// Opens what the core made of a "Show..." press: the viewer, or the report
// of why there is none.
template <typename View, typename Viewer>
void present(const std::function<dialogs::Shown<View>()>& make, Viewer viewer, std::int32_t language, QWidget* over) {
    // An empty callback means the core offers nothing for this button, so the press does nothing.
    if (!make) return;
    const dialogs::Shown<View> shown = make();
    // showFor chooses the outcome. A view is shown even if an error code is also set, and with
    // neither the press is silently ignored.
    switch (PropertiesState::showFor(shown)) {
        case PropertiesState::Show::View:
            viewer(*shown.view, language, over);
            break;
        case PropertiesState::Show::Error:
            showErrorReport(shown.error, language, over);
            break;
        case PropertiesState::Show::Nothing:
            break;
    }
}

}  // namespace

PropertiesDialog::PropertiesDialog(dialogs::PropertiesRequest request, QWidget* parent)
    : QDialog(parent), state_(std::move(request)) {
    const std::int32_t language = state_.request().language;
    const DialogUnits du(font());
    setObjectName(QStringLiteral("signatureProperties"));
    setWindowTitle(catalogueText(kCaption, language));
    setFixedSize(du.x(343), du.y(378));

    // Group boxes first, so the controls drawn over them stay on top.
    auto* summary = new QGroupBox(catalogueText(kSummary, language), this);
    summary->setGeometry(du.rect(6, 6, 330, 90));
    auto* additional = new QGroupBox(catalogueText(kAdditional, language), this);
    additional->setGeometry(du.rect(6, 96, 330, 192));
    auto* versioning = new QGroupBox(catalogueText(kVersioning, language), this);
    versioning->setGeometry(du.rect(6, 288, 329, 66));

    // The status icon id comes straight from the request. An id that statusIcon does not know
    // gives an empty pixmap, which leaves a blank label.
    bitmap(state_.request().iconId, 12, 24)->setObjectName(QStringLiteral("icon"));
    label(QString::fromStdU16String(state_.request().statusText), 48, 18, 282, 73)
        ->setObjectName(QStringLiteral("statusText"));

    bitmap(kIconInformation, 12, 114);
    label(catalogueText(kCertificateHint, language), 42, 114, 288, 30);
    label(catalogueText(kSignedBy, language), 12, 144, 84, 12)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    field("signer", PropertiesState::Text::Signer, 102, 144, 114);
    auto* certificate = button("showCertificate", catalogueText(kShowCertificate, language), 222, 144, 108);

    // Time-stamped signatures show the clock picture and its text; others show the warning picture
    // and the text about the signer's own clock.
    bitmap(state_.timeIcon(), 12, 162)->setObjectName(QStringLiteral("timeIcon"));
    label(catalogueText(state_.timeTextCode(), language), 42, 162, 288, 48)->setObjectName(QStringLiteral("timeText"));
    label(catalogueText(kSigningTime, language), 12, 210, 84, 12)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    field("date", PropertiesState::Text::Date, 102, 210, 114);
    auto* timestamp = button("showTimestamp", catalogueText(kShowTimestamp, language), 222, 210, 108);
    // The button is disabled without a time stamp, and showTimestamp checks the same condition
    // again for presses that reach it another way.
    timestamp->setEnabled(state_.canShowTimestamp());

    label(catalogueText(kReason, language), 12, 229, 84, 12)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    field("reason", PropertiesState::Text::Reason, 102, 229, 228);
    label(catalogueText(kLocation, language), 12, 246, 84, 12)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    field("location", PropertiesState::Text::Location, 102, 246, 228);
    // 18 units high in the layout, 24 here: the Russian text takes three lines.
    label(catalogueText(kContact, language), 12, 264, 84, 24)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    field("contact", PropertiesState::Text::Contact, 102, 264, 228);

    label(catalogueText(kRevision, language), 11, 300, 162, 8);
    auto* viewSigned = button("viewSigned", catalogueText(kViewSigned, language), 179, 300, 150);
    bitmap(kIconInformation, 12, 311);
    label(catalogueText(kCheckSigned, language), 41, 318, 288, 30);

    // Kept hidden as the window has always had it; a scripted run may still press it.
    auto* validate = button("validate", catalogueText(kValidate, language), 186, 360, 100);
    validate->setDefault(true);
    validate->hide();
    auto* close = button("close", catalogueText(kClose, language), 288, 360, 50);

    connect(certificate, &QPushButton::clicked, this, [this] { showCertificate(); });
    connect(timestamp, &QPushButton::clicked, this, [this] { showTimestamp(); });
    // ViewSigned is 3, Validate is 1 and Close is 0. Pressing Escape or closing the window
    // rejects, which is done(0), so it reads the same as Close.
    connect(viewSigned, &QPushButton::clicked, this, [this] { done(PropertiesState::ViewSigned); });
    connect(validate, &QPushButton::clicked, this, [this] { done(PropertiesState::Validate); });
    connect(close, &QPushButton::clicked, this, [this] { done(PropertiesState::Close); });
}

QLabel* PropertiesDialog::bitmap(std::uint32_t iconId, int x, int y) {
    // Each helper builds its own DialogUnits from font(), the same font the constructor measures,
    // so all positions agree. A picture always gets a 24 by 22 unit box, whatever the icon's own
    // size.
    const DialogUnits du(font());
    auto* picture = new QLabel(this);
    picture->setPixmap(statusIcon(iconId));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setGeometry(du.rect(x, y, 24, 22));
    return picture;
}

QLabel* PropertiesDialog::label(const QString& text, int x, int y, int width, int height) {
    const DialogUnits du(font());
    auto* label = new QLabel(text, this);
    // Plain text keeps catalogue and core strings from being read as markup, and word wrap lets a
    // long text run onto as many lines as its height allows.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(du.rect(x, y, width, height));
    return label;
}

QLineEdit* PropertiesDialog::field(const char* name, PropertiesState::Text text, int x, int y, int width) {
    const DialogUnits du(font());
    auto* edit = new QLineEdit(QString::fromStdU16String(state_.text(text)), this);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    // A line edit given text puts its cursor at the end, which scrolls a long value to its tail;
    // moving the cursor to 0 shows the beginning instead.
    edit->setCursorPosition(0);
    edit->setGeometry(du.rect(x, y, width, 14));
    return edit;
}

QPushButton* PropertiesDialog::button(const char* name, const QString& text, int x, int y, int width) {
    const DialogUnits du(font());
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    // Every button is 14 units high; only its width varies.
    button->setGeometry(du.rect(x, y, width, 14));
    return button;
}

void PropertiesDialog::showCertificate() {
    // Certificate viewing has no precondition of its own; only an empty callback makes the press
    // do nothing.
    present(state_.request().showCertificate, showCertificateView, state_.request().language, this);
}

void PropertiesDialog::showTimestamp() {
    if (!state_.canShowTimestamp()) return;
    present(state_.request().showTimestamp, showTimestampView, state_.request().language, this);
}

std::int32_t showPropertiesDialog(const dialogs::PropertiesRequest& request) {
    // The request is copied into the dialog, so the caller's copy stays untouched, and runDialog's
    // result is returned as it is.
    PropertiesDialog dialog(request);
    return runDialog(dialog, request.parent);
}

}  // namespace zv::ui
