#pragma once

#include <time.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zvlib/FileIdentity.h"

namespace zv::core {

// What can be seen of a store folder's certificate files (*.cer) without
// reading them: name, file identity, size and times of each, and of the
// folder. Equal states held equal certificates as long as every time is
// older than the clock's granularity allows a write to hide behind; settled()
// tells whether that holds, and only settled states may stand in for the
// files' contents.
struct StoreFolderState {
    struct Entry {
        std::string name;
        Zarvena::FileIdentity identity;
        bool operator==(const Entry& other) const = default;
    };

    std::filesystem::path folder;
    bool exists = false;
    Entry self;                  // the folder itself (its name left empty)
    std::vector<Entry> entries;  // in name order

    bool operator==(const StoreFolderState& other) const;
    // The folder and each of its files settled at `now` (FileIdentity).
    bool settled(time_t now) const;
};

// The state of `folder` now; a missing folder (or a path that is no folder)
// is a state too. nullopt when the folder cannot be listed or a file cannot
// be looked at: such a store is read anew each time.
std::optional<StoreFolderState> storeFolderState(const std::filesystem::path& folder);

}  // namespace zv::core
