#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zv::common {

// The installer's component-path query: the full path of the component's key
// file when the product is installed here and that file is present; nullopt
// otherwise. ZVPDF_INSTALL_DIR, when set, names the installation folder and
// stands for the record; else the record in the machine hive is read.
std::optional<std::string> queryComponentPath(std::u16string_view productCode, std::u16string_view componentCode);

// The installation folder the query above looks in, whether or not anything
// is there: ZVPDF_INSTALL_DIR when set (made absolute), else the folder of
// the core as the record names it. nullopt without either. For telling the
// user where the product was looked for.
struct InstallFolder {
    std::filesystem::path path;
    bool configured = false;  // from ZVPDF_INSTALL_DIR
};
std::optional<InstallFolder> expectedInstallFolder();

}  // namespace zv::common
