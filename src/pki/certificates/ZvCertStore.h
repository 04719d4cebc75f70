#pragma once

// The store handle behind CertStore. Internal.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct ZvCertStore {
    std::atomic<std::uint32_t> refs{1};
    std::string name;                                    // "My", "Root" or "CA"
    std::filesystem::path folder;                        // the user's folder
    std::optional<std::filesystem::path> machineFolder;  // Root only; read-only
    bool writable = false;
};
