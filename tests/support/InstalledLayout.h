#pragma once

// An installation folder made of links to the build tree's libraries,
// the dialogs library among them (the build tree keeps that one apart, so
// only tests that want dialogs can bind it).

#include <filesystem>

namespace testsupport {

inline void linkInstalledLayout(const std::filesystem::path& folder, const std::filesystem::path& libraries,
                                const std::filesystem::path& dialogsLibrary) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(libraries))
        if (entry.is_regular_file() || entry.is_symlink())
            fs::create_symlink(entry.path(), folder / entry.path().filename());
    fs::create_symlink(dialogsLibrary, folder / dialogsLibrary.filename());
}

}  // namespace testsupport
