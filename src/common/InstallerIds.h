#pragma once

#include <string_view>

// Identifiers of the installation record. The installer writes, in the
// machine hive, under kInstallerKey + product code, one text value per
// component named by the component code: the full path of its key file.
namespace zv::common {

inline constexpr std::u16string_view kInstallerKey = u"Software\\Zarvena\\PDF\\Installer\\";
inline constexpr std::u16string_view kProductCode = u"{FEB8699B-98F0-4520-8253-95CD621B99BC}";
// The core's component; the folder of its key file is the installation folder.
inline constexpr std::u16string_view kCoreComponent = u"{CFB821F3-C090-4fb8-8296-31BD60A2306E}";
inline constexpr std::u16string_view kUiComponent = u"{1DF8900B-DAF0-4164-86A6-AC0593CBC966}";

// Key files of the components, which are also the module names the lookup
// knows (compared exactly).
inline constexpr std::string_view kCoreModule = "libzvpdfcore.so";
inline constexpr std::string_view kUiModule = "libzvpdfui.so";

// A configured installation folder (the build tree, tests) that stands for
// the record.
inline constexpr const char* kInstallDirVariable = "ZVPDF_INSTALL_DIR";

inline constexpr const char* kMessageCaption = "Zarvena PDF";
inline constexpr const char* kMessageText =
    "Error occured while trying to get Zarvena PDF installation path.\n"
    "May be Zarvena PDF was not correctly installed.";

}  // namespace zv::common
