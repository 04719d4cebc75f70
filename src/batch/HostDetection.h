#pragma once

#include <filesystem>
#include <optional>

namespace zv::batch {

// The PDF host library and the product's plug-in, as installed beside the
// product's libraries.
inline constexpr const char* kHostLibrary = "libzvpdfhost.so";
inline constexpr const char* kPluginFile = "plug_ins/ZarvenaPDF.so";

// The installation folder when the installation record (or the configured
// installation folder, ZVPDF_INSTALL_DIR) names one whose host library and
// plug-in are present; nullopt otherwise. Never tells the user anything.
std::optional<std::filesystem::path> installedHostFolder();

// Whether a PDF host that can run the batch tools is installed.
bool IsHostInstalled();

// Where the host library and the plug-in are looked for: the folder that
// ZVPDF_INSTALL_DIR names (`configured`), else the one the installation
// record names; no folder when there is neither. For the message of a
// missing host.
struct HostSearch {
    std::optional<std::filesystem::path> folder;
    bool configured = false;
};
HostSearch hostSearch();

}  // namespace zv::batch
