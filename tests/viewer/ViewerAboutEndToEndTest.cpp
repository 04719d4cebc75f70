// The product's About dialog from the viewer's Help menu, with the real
// plug-in, core and dialogs library (bound through an installation folder
// that holds it), offscreen, in the viewer's process and through the broker
// of a sandboxed host: the scripted user picks a language and closes the
// dialog, and the viewer's menus are in that language at once.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <filesystem>
#include <fstream>
#include <string>

#include "ViewerShots.h"
#include "support/InstalledLayout.h"
#include "support/QtApplicationEnvironment.h"
#include "support/ScratchDir.h"
#include "viewer/ViewerHost.h"
#include "viewer/ViewerTranslations.h"
#include "viewer/ViewerWindow.h"

namespace zv::viewer {
namespace {

using shots::settle;

struct Road {
    const char* name;
    bool protectedMode;
};

class ViewerAboutEndToEnd : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        ::setenv("ZVPDF_USER_HIVE", (scratch / "user.db").c_str(), 1);
        ::setenv("ZVPDF_MACHINE_HIVE", (scratch / "machine.db").c_str(), 1);
        testsupport::linkInstalledLayout(scratch / "install", ZV_LIBRARY_DIR, ZV_UI_LIBRARY);
        ::setenv("ZVPDF_INSTALL_DIR", (scratch / "install").c_str(), 1);
        ::setenv("ZVPDF_PLUGIN_DIR", ZV_PLUGIN_DIR, 1);
        // The broker's channel lives in the runtime folder, which must exist.
        std::filesystem::create_directories(scratch / "run");
        std::filesystem::permissions(scratch / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
        // Named before the host starts: the broker takes its environment then.
        script("");
        ::setenv("ZVPDF_UI_SCRIPT", (scratch / "user.txt").c_str(), 1);
        ::setenv("ZVPDF_UI_SHOTS", ZV_SCREENSHOT_DIR, 1);
    }
    void TearDown() override {
        ::unsetenv("ZVPDF_UI_SCRIPT");
        ::unsetenv("ZVPDF_PLUGIN_DIR");
        ViewerTranslations::use(ViewerLanguage::English);
    }
    void script(const std::string& lines) const { std::ofstream(scratch / "user.txt") << lines; }
    QString document() const {
        scratch.write("Contract 2026-12.pdf", shots::pdfWithPages(2));
        return QString::fromStdString((scratch / "Contract 2026-12.pdf").string());
    }
    static QString text(QWidget& window, const char* name) {
        if (auto* menu = window.findChild<QMenu*>(QString::fromLatin1(name))) return menu->title();
        if (auto* action = window.findChild<QAction*>(QString::fromLatin1(name))) return action->text();
        return {};
    }

    testsupport::ScratchDir scratch{"zvviewer-about"};
};

TEST_P(ViewerAboutEndToEnd, ChosenLanguageTurnsTheMenusAtOnce) {
    const std::string road = GetParam().name;
    // As main() starts: the stored language (none yet: Russian), then the window.
    ViewerTranslations::use(storedLanguage());
    ViewerWindow window;
    window.resize(800, 600);
    window.show();
    ViewerHost host({static_cast<std::uintptr_t>(window.winId()), GetParam().protectedMode});
    window.setHost(&host);
    ASSERT_TRUE(host.ready()) << host.problem();
    ASSERT_TRUE(window.openFile(document()));
    window.findChild<QAction*>(QStringLiteral("fitPageAction"))->trigger();
    settle();
    EXPECT_EQ(text(window, "fileMenu"), QStringLiteral("&Файл"));

    auto* about = window.findChild<QAction*>(QStringLiteral("pluginAbout1"));
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->text().isEmpty());
    auto* help = window.findChild<QMenu*>(QStringLiteral("helpMenu"));
    help->popup(window.mapToGlobal(window.menuBar()->actionGeometry(help->menuAction()).bottomLeft()));
    settle();
    ASSERT_TRUE(shots::save(shots::windowWith(window, *help), ("viewer-help-menu-" + road + ".png").c_str()));
    help->hide();
    settle();
    const QPixmap before = window.grab();

    const std::string shot = "viewer-plugin-about-" + road + ".png";
    script("about check english 1\nabout shot " + shot + "\nabout click close\n");
    about->trigger();
    settle();
    EXPECT_EQ(storedLanguage(), ViewerLanguage::English);
    EXPECT_EQ(ViewerTranslations::current(), ViewerLanguage::English);
    EXPECT_EQ(text(window, "fileMenu"), QStringLiteral("&File"));
    EXPECT_EQ(text(window, "helpMenu"), QStringLiteral("&Help"));
    EXPECT_EQ(text(window, "fitPageAction"), QStringLiteral("Fit &page"));
    EXPECT_EQ(window.pageText(), QStringLiteral("Page 1 of 2"));

    // The dialog as it stood over the window (offscreen it has no owner).
    const QPixmap dialog(QStringLiteral(ZV_SCREENSHOT_DIR "/") + QString::fromStdString(shot));
    ASSERT_FALSE(dialog.isNull()) << "the scripted user took no shot";
    ASSERT_TRUE(
        shots::save(shots::centredOver(before, dialog), ("viewer-plugin-about-over-window-" + road + ".png").c_str()));
    ASSERT_TRUE(shots::save(window.grab().toImage(), ("viewer-after-about-en-" + road + ".png").c_str()));

    // And back, the same way.
    script("about check russian 1\nabout click close\n");
    about->trigger();
    settle();
    EXPECT_EQ(storedLanguage(), ViewerLanguage::Russian);
    EXPECT_EQ(text(window, "fileMenu"), QStringLiteral("&Файл"));
    EXPECT_EQ(window.pageText(), QStringLiteral("Страница 1 из 2"));
}

INSTANTIATE_TEST_SUITE_P(Roads, ViewerAboutEndToEnd,
                         ::testing::Values(Road{"in_process", false}, Road{"through_broker", true}),
                         [](const ::testing::TestParamInfo<Road>& road) { return std::string(road.param.name); });

}  // namespace
}  // namespace zv::viewer
