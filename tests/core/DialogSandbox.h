#pragma once

// The core's dialog operations against the real dialogs library, bound the
// way the product binds it (through the installation folder), shown on the
// offscreen platform and driven by a script of user actions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/CoreSandbox.h"
#include "support/InstalledLayout.h"

namespace testsupport {

class DialogSandbox : public CoreSandbox {
protected:
    DialogSandbox() : CoreSandbox("zv-dialogs") {}

    void SetUp() override {
        CoreSandbox::SetUp();
        namespace fs = std::filesystem;
        const fs::path install = dir_ / "install";
        linkInstalledLayout(install, ZV_LIBRARY_DIR, ZV_UI_LIBRARY);
        ::setenv("ZVPDF_INSTALL_DIR", install.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ZVPDF_UI_SHOTS", ZV_SCREENSHOT_DIR, 1);
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::owner_all);
        }
    }

    void TearDown() override {
        ::unsetenv("ZVPDF_UI_SCRIPT");
        CoreSandbox::TearDown();
    }

    // The user's actions for the dialogs that come up next.
    void script(const std::string& lines) {
        const std::filesystem::path file = dir_ / ("script-" + std::to_string(++scripts_) + ".txt");
        std::ofstream(file) << lines;
        ::setenv("ZVPDF_UI_SCRIPT", file.c_str(), 1);
    }

private:
    int scripts_ = 0;
};

}  // namespace testsupport
