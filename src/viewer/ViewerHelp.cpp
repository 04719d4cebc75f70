/*
 * Builds the viewer's Help menu and About box, and words why signing is unavailable.
 * signingUnavailableText sorts the host into one of three reasons or none, and viewerAboutText
 * puts that reason into rich text after the name, version and description. fillHelpMenu rebuilds
 * the menu on each call: the plug-ins' About items first, then the viewer's own box. After a
 * plug-in's About item runs, the viewer reapplies the language stored in the settings.
 */
#include "viewer/ViewerHelp.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>
#include <string>

#include "viewer/ViewerHost.h"
#include "viewer/ViewerTranslations.h"
#include "zvlib/ProductVersion.h"

namespace zv::viewer {

QIcon viewerIcon() {
    // The built-in copy is the SVG drawn at 128 pixels: Qt may lack SVG support.
    return QIcon::fromTheme(QStringLiteral("zvpdfviewer"), QIcon(QStringLiteral(":/icons/zvpdfviewer.png")));
}

// Checks in this order: no host, a ready host (empty result), a host object that never started,
// then a started host without a handler. The chosen reason fills the %1 of one translated
// sentence.
QString signingUnavailableText(ViewerHost* host) {
    QString why;
    if (host == nullptr)
        why = QCoreApplication::translate("ViewerHelp", "the viewer runs without the PDF host");
    else if (host->ready())
        return {};
    else if (host->host() == nullptr)
        why = QCoreApplication::translate("ViewerHelp", "the PDF host could not start");
    else
        why = QCoreApplication::translate("ViewerHelp", "the product's plug-in did not start");
    return QCoreApplication::translate("ViewerHelp", "Signing and validation are unavailable: %1.").arg(why);
}

QString viewerAboutText(ViewerHost* host) {
    QStringList lines;
    lines << QStringLiteral("<b>zvpdfviewer</b>");
    lines << QCoreApplication::translate("ViewerHelp", "Version %1").arg(QString::fromUtf8(zv::productVersion()));
    lines << QCoreApplication::translate(
        "ViewerHelp", "Shows PDF documents, signs them with an electronic signature and validates their signatures.");
    // Empty when the host is ready, so the reason and the host's own text are added only when
    // signing is off.
    const QString unavailable = signingUnavailableText(host);
    if (!unavailable.isEmpty()) {
        // The empty entry becomes a blank line. The reason is escaped because the box renders rich
        // text.
        lines << QString() << unavailable.toHtmlEscaped();
        // The host's own words, for whoever sets the product up.
        if (host != nullptr && !host->problem().empty())
            lines << QStringLiteral("<small>%1</small>").arg(QString::fromStdString(host->problem()).toHtmlEscaped());
    }
    // Joined with <br> because the box is set to rich text, where plain newlines would not break
    // lines.
    return lines.join(QStringLiteral("<br>"));
}

namespace {

// Modal: exec returns once the user closes the box. The icon pixmap is set only when viewerIcon
// found an icon, so the box has no picture otherwise.
void showViewerAbout(QWidget& owner, ViewerHost* host) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::translate("ViewerHelp", "About zvpdfviewer"),
                    viewerAboutText(host), QMessageBox::Ok, &owner);
    box.setObjectName(QStringLiteral("aboutViewerBox"));
    box.setTextFormat(Qt::RichText);
    const QIcon icon = viewerIcon();
    if (!icon.isNull()) box.setIconPixmap(icon.pixmap(64, 64));
    box.exec();
}

}  // namespace

void fillHelpMenu(QMenu& menu, ViewerHost* host, QWidget& owner) {
    // Cleared first so that setHost can call this again without entries piling up.
    menu.clear();
    int number = 1;
    if (host != nullptr) {
        for (const AboutEntry& entry : host->aboutEntries()) {
            // Copied into the lambda, so the name outlives the temporary vector returned by
            // aboutEntries.
            const std::string name = entry.name;
            QAction* action = menu.addAction(QString::fromStdString(entry.title), &menu, [host, name] {
                host->runAbout(name);
                // The dialog may have stored another language: take it now.
                ViewerTranslations::use(storedLanguage());
            });
            // Names run pluginAbout1, pluginAbout2 and so on in menu order.
            action->setObjectName(QStringLiteral("pluginAbout%1").arg(number++));
        }
        // number is still 1 when the host has no About entries, and then no separator comes before
        // the viewer's own item.
        if (number > 1) menu.addSeparator();
    }
    QWidget* parent = &owner;
    // The action is tied to the window rather than the menu. Its text is left empty here and set
    // just below.
    QAction* about = menu.addAction(QString(), parent, [parent, host] { showViewerAbout(*parent, host); });
    about->setObjectName(QStringLiteral("aboutViewerAction"));
    // Set through setTranslatedText so that retranslateTexts can change it when the language
    // changes.
    setTranslatedText(*about, "ViewerHelp", QT_TRANSLATE_NOOP("ViewerHelp", "&About zvpdfviewer"));
}

}  // namespace zv::viewer
