// The viewer's two languages: switched at once in an open window, the Help
// menu with the About entries of the host's plug-ins (the test plug-in here;
// the product's own, with its dialog, in ViewerAboutEndToEndTest), and the
// viewer's About box. Saves screenshots in both languages.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <optional>
#include <vector>

#include "ViewerShots.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"
#include "support/QtApplicationEnvironment.h"
#include "support/ScratchDir.h"
#include "viewer/OpenDocument.h"
#include "viewer/PageView.h"
#include "viewer/ViewerHelp.h"
#include "viewer/ViewerHost.h"
#include "viewer/ViewerTranslations.h"
#include "viewer/ViewerWindow.h"

namespace zv::viewer {
namespace {

using shots::settle;

// A menu's title or an action's text.
QString shownText(QWidget& window, const char* name) {
    // A menu's title is looked up first, then an action's text; when neither exists, a non-fatal
    // failure is recorded and an empty string comes back, so the caller's comparison fails too.
    if (auto* menu = window.findChild<QMenu*>(QString::fromLatin1(name))) return menu->title();
    if (auto* action = window.findChild<QAction*>(QString::fromLatin1(name))) return action->text();
    ADD_FAILURE() << "nothing named " << name;
    return {};
}

// Every named action's text (menus' titles included), but those whose text
// is no text of ours: the recent files and the plug-ins' own entries.
QMap<QString, QString> ownTexts(QWidget& window) {
    // Keys are object names; a menu's own action has no name of its own, so it is filed under its
    // menu's name and the menu's title is compared like any action's text.
    QMap<QString, QString> texts;
    for (QAction* action : window.findChildren<QAction*>()) {
        QString name = action->objectName();
        // A QMenu's menuAction has the menu as its parent, which is how the loop over the window's
        // actions finds the menu titles.
        if (auto* menu = qobject_cast<QMenu*>(action->parent()); menu != nullptr && action == menu->menuAction())
            name = menu->objectName();
        if (name.isEmpty() || name.startsWith(QStringLiteral("recentFile")) ||
            name.startsWith(QStringLiteral("pluginAbout")))
            continue;
        texts.insert(name, action->text());
    }
    return texts;
}

// settle runs pending events so any retranslation carried by events has reached the open windows
// before their texts are read.
void use(ViewerLanguage language) {
    ViewerTranslations::use(language);
    settle();
}

// The menu's entries, separators left out.
QStringList entries(QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions())
        if (!action->isSeparator()) texts << action->text();
    return texts;
}

// Each test gets its own scratch user hive, so a language stored by one test is not read by
// another, and the host loads the test plug-in.
class ViewerLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ZVPDF_USER_HIVE", (scratch / "user.db").c_str(), 1);
        ::setenv("ZVPDF_PLUGIN_DIR", ZV_TEST_PLUGIN_DIR, 1);
    }
    void TearDown() override {
        ::unsetenv("ZVPDF_PLUGIN_DIR");
        use(ViewerLanguage::English);  // the other tests read English texts
    }
    // Every call writes the same file name, so a later call replaces the document of an earlier
    // one.
    QString document(int pages) {
        scratch.write("Contract 2026-12.pdf", shots::pdfWithPages(pages));
        return QString::fromStdString((scratch / "Contract 2026-12.pdf").string());
    }
    // Writes the Language value under the product's key in the scratch current-user hive; the
    // plug-in's About handling in the Help-menu test reads the window's language from there.
    void storeLanguage(const char16_t* code) {
        registry::Hive::open(registry::HiveId::CurrentUser, registry::Access::Write)
            .setValue(u"Software\\Zarvena\\PDF", u"Language", 1, registry::textData(code));
    }

    testsupport::ScratchDir scratch{"zvviewer-language"};
};

TEST_F(ViewerLanguageTest, MenusAndStatusFollowTheInstalledLanguageAtOnce) {
    struct Shown {
        const char* object;
        const char* english;
        const char* russian;
    };
    const std::vector<Shown> shown = {
        {"fileMenu", "&File", "&Файл"},
        {"openAction", "&Open...", "&Открыть..."},
        {"recentMenu", "&Recent files", "&Последние файлы"},
        {"viewMenu", "&View", "&Вид"},
        {"fitPageAction", "Fit &page", "&Страница целиком"},
        {"helpMenu", "&Help", "&Справка"},
        {"aboutViewerAction", "&About zvpdfviewer", "&О программе zvpdfviewer"},
    };
    // Checks the installed language, each listed text and the page status; `when` labels which
    // step a failed check came from.
    auto expectLanguage = [&](ViewerWindow& window, bool russian, const char* when) {
        EXPECT_EQ(ViewerTranslations::current(), russian ? ViewerLanguage::Russian : ViewerLanguage::English);
        for (const Shown& s : shown)
            EXPECT_EQ(shownText(window, s.object), QString::fromUtf8(russian ? s.russian : s.english))
                << s.object << " " << when;
        EXPECT_EQ(window.pageText(), russian ? QStringLiteral("Страница 1 из 3") : QStringLiteral("Page 1 of 3"))
            << when;
    };

    ViewerWindow window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(window.openFile(document(3)));
    window.findChild<QAction*>(QStringLiteral("fitPageAction"))->trigger();
    settle();
    expectLanguage(window, false, "at the start");
    // The English snapshot is taken after the first check, so the switches below can be compared
    // with it text for text.
    const QMap<QString, QString> english = ownTexts(window);

    use(ViewerLanguage::Russian);
    expectLanguage(window, true, "after Russian was installed");
    ASSERT_TRUE(shots::save(window.grab().toImage(), "viewer-window-ru.png"));
    // Every text of ours has its translation: none stays English.
    const QMap<QString, QString> russian = ownTexts(window);
    // The same names in both languages means the switch neither adds nor drops a named action.
    ASSERT_EQ(russian.keys(), english.keys());
    for (const QString& name : english.keys())
        EXPECT_NE(russian.value(name), english.value(name)) << name.toStdString() << " has no Russian text";
    // Failure texts are translated as well, not only the texts held by the window's widgets.
    EXPECT_EQ(openFailureText(OpenFailure::Missing, QStringLiteral("/a/b.pdf")),
              QStringLiteral("Файл «/a/b.pdf» не найден."));

    // A window made now (as main() makes it, after the language) starts Russian.
    {
        // The inner scope destroys this window before the language changes back, so only `window`
        // is left to follow the switches.
        ViewerWindow later;
        ASSERT_TRUE(later.openFile(document(3)));
        settle();
        expectLanguage(later, true, "in a window made in Russian");
    }

    use(ViewerLanguage::English);
    expectLanguage(window, false, "after switching to English");
    // Switching back restores exactly the first snapshot, and switching to Russian again gives the
    // same Russian texts.
    EXPECT_EQ(ownTexts(window), english);
    ASSERT_TRUE(shots::save(window.grab().toImage(), "viewer-window-en.png"));
    EXPECT_EQ(openFailureText(OpenFailure::Missing, QStringLiteral("/a/b.pdf")),
              QStringLiteral("The file \"/a/b.pdf\" was not found."));

    use(ViewerLanguage::Russian);
    expectLanguage(window, true, "after switching back");
    EXPECT_EQ(ownTexts(window), russian);
}

// The host's plug-ins list their About entries in the Help menu, before the
// viewer's own; a host without a signature handler says why in the status
// bar. After a plug-in's About the window takes the stored language.
TEST_F(ViewerLanguageTest, HelpMenuListsTheAboutEntriesOfAReadyHost) {
    use(ViewerLanguage::Russian);
    // An empty plug-in folder gives a host without a signature handler, the "no handler" case
    // below.
    const std::filesystem::path empty = scratch / "no-plug-ins";
    std::filesystem::create_directories(empty);
    struct Case {
        const char* name;
        std::optional<std::string> pluginFolder;  // none: a window without a host
        QStringList entries;                      // before the viewer's own
        const char* status;                       // the status bar's message
    };
    // Three cases: the test plug-in adds one ZarvenaPDF entry and leaves the status bar empty; the
    // empty folder adds no entry but sets a status message; a window without a host shows neither.
    const std::vector<Case> cases = {
        {"ready host", std::string(ZV_TEST_PLUGIN_DIR), {QStringLiteral("ZarvenaPDF")}, ""},
        {"no handler",
         empty.string(),
         {},
         "Подписание и проверка подписей недоступны: подключаемый модуль продукта не запустился."},
        {"no host", std::nullopt, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerWindow window;
        window.resize(800, 600);
        window.show();
        std::optional<ViewerHost> host;
        // The folder goes into the environment before the host is made, so the host made in that
        // step uses it.
        if (c.pluginFolder) {
            ::setenv("ZVPDF_PLUGIN_DIR", c.pluginFolder->c_str(), 1);
            host.emplace(ViewerHost::Options{static_cast<std::uintptr_t>(window.winId()), false});
            window.setHost(&*host);
        }
        settle();
        ASSERT_TRUE(window.openFile(document(2)));
        window.findChild<QAction*>(QStringLiteral("fitPageAction"))->trigger();
        settle();
        auto* help = window.findChild<QMenu*>(QStringLiteral("helpMenu"));
        ASSERT_NE(help, nullptr);
        // The viewer's own About entry comes after the plug-ins' entries.
        EXPECT_EQ(entries(*help), QStringList(c.entries) << QStringLiteral("&О программе zvpdfviewer"));
        EXPECT_EQ(window.statusBar()->currentMessage(), QString::fromUtf8(c.status));
        // Only the ready host has a plug-in entry, so only that case goes on to the menu picture
        // and the About checks.
        if (c.entries.isEmpty()) continue;

        // The menu pops up at the bottom-left corner of the Help entry in the menu bar, mapped to
        // screen coordinates.
        help->popup(window.mapToGlobal(window.menuBar()->actionGeometry(help->menuAction()).bottomLeft()));
        settle();
        ASSERT_TRUE(shots::save(shots::windowWith(window, *help), "viewer-help-menu-ru.png"));
        help->hide();

        // The test plug-in shows no dialog: the language stored decides.
        auto* about = window.findChild<QAction*>(QStringLiteral("pluginAbout1"));
        ASSERT_NE(about, nullptr);
        // The language is stored before each trigger; the window then shows the stored language,
        // English first, then Russian again.
        storeLanguage(u"EN");
        about->trigger();
        settle();
        EXPECT_EQ(shownText(window, "fileMenu"), QStringLiteral("&File"));
        storeLanguage(u"RU");
        about->trigger();
        settle();
        EXPECT_EQ(shownText(window, "fileMenu"), QStringLiteral("&Файл"));
    }
}

// The viewer's own About box: what it is, its version, and why signing is
// unavailable when it is.
TEST_F(ViewerLanguageTest, AboutBoxTellsTheVersionAndWhySigningIsUnavailable) {
    const QString version = QStringLiteral(ZV_VERSION);
    ASSERT_FALSE(version.isEmpty());
    EXPECT_FALSE(viewerIcon().isNull());
    // With no host, the About text names the version and says why signing is unavailable.
    EXPECT_TRUE(viewerAboutText(nullptr).contains(QStringLiteral("Version ") + version));
    EXPECT_TRUE(viewerAboutText(nullptr).contains(
        QStringLiteral("Signing and validation are unavailable: the viewer runs without the PDF host.")));

    ::setenv("ZVPDF_PLUGIN_DIR", (scratch / "no-plug-ins").c_str(), 1);
    for (const ViewerLanguage language : {ViewerLanguage::English, ViewerLanguage::Russian}) {
        use(language);
        ViewerWindow window;
        window.resize(800, 600);
        window.show();
        ViewerHost host({static_cast<std::uintptr_t>(window.winId()), false});
        window.setHost(&host);
        ASSERT_TRUE(window.openFile(document(2)));
        window.findChild<QAction*>(QStringLiteral("fitPageAction"))->trigger();
        settle();

        QString text;
        QString title;
        // The timer is queued before the About action fires; the box runs its own modal event
        // loop, the timer fires inside it, reads and pictures the box and accepts it, and only
        // then does trigger return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), QStringLiteral("aboutViewerBox"));
            text = box->text();
            title = box->windowTitle();
            EXPECT_FALSE(box->iconPixmap().isNull());  // the program's icon
            // settle lets the box paint before it is drawn over the window's picture.
            settle();
            EXPECT_TRUE(shots::save(shots::windowWith(window, *box), language == ViewerLanguage::Russian
                                                                         ? "viewer-about-ru.png"
                                                                         : "viewer-about-en.png"));
            box->accept();
        });
        window.findChild<QAction*>(QStringLiteral("aboutViewerAction"))->trigger();
        // The text shown is the one viewerAboutText gives for this host in the current language.
        EXPECT_EQ(text, viewerAboutText(&host));
        EXPECT_TRUE(text.contains(version));
        // The host's problem appears HTML-escaped in the box's text.
        EXPECT_TRUE(text.contains(QString::fromStdString(host.problem()).toHtmlEscaped())) << text.toStdString();
        if (language == ViewerLanguage::Russian) {
            EXPECT_EQ(title, QStringLiteral("О программе zvpdfviewer"));
            EXPECT_TRUE(text.contains(QStringLiteral("Подписание и проверка подписей недоступны")));
        } else {
            EXPECT_EQ(title, QStringLiteral("About zvpdfviewer"));
            EXPECT_TRUE(text.contains(QStringLiteral("Signing and validation are unavailable")));
        }
    }

    ::setenv("ZVPDF_PLUGIN_DIR", ZV_TEST_PLUGIN_DIR, 1);
    // With the test plug-in folder back, a host becomes ready, and neither the unavailable text
    // nor the About text mentions unavailability.
    ViewerHost ready({0, false});
    ASSERT_TRUE(ready.ready()) << ready.problem();
    EXPECT_TRUE(signingUnavailableText(&ready).isEmpty());
    EXPECT_FALSE(viewerAboutText(&ready).contains(QStringLiteral("unavailable")));
}

}  // namespace
}  // namespace zv::viewer
