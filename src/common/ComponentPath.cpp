/*
 * Locates installed component files. A non-empty install-folder environment variable overrides
 * everything, and then only the known product and its two components map to key files in that
 * folder. Otherwise the installer record in the local-machine hive, under the installer key plus
 * the product code, names the file by component code. A path counts only when it is absolute and a
 * regular file.
 */
#include "common/ComponentPath.h"

#include <cstdlib>
#include <exception>
#include <filesystem>

#include "common/InstallerIds.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"
#include "zvlib/TextCodec.h"

namespace zv::common {
namespace {

namespace fs = std::filesystem;

// Only these two components have a key file, so any other yields nothing under a configured
// folder.
std::optional<std::string_view> keyFileOf(std::u16string_view componentCode) {
    if (componentCode == kCoreComponent) return kCoreModule;
    if (componentCode == kUiComponent) return kUiModule;
    return std::nullopt;
}

// Installed means the key file is there, as the installer reports a
// component whose key file is gone as absent.
std::optional<std::string> presentFile(const fs::path& path) {
    std::error_code error;
    // The error_code overload makes a failed check read as absent instead of throwing.
    if (!path.is_absolute() || !fs::is_regular_file(path, error)) return std::nullopt;
    return path.string();
}

// The path the record names, present or not.
std::optional<std::string> recordedPath(std::u16string_view productCode, std::u16string_view componentCode) {
    try {
        const auto hive = registry::Hive::open(registry::HiveId::LocalMachine, registry::Access::Read);
        const registry::Value value =
            hive.value(std::u16string(kInstallerKey) + std::u16string(productCode), componentCode);
        if (value.type != registry::type::kString && value.type != registry::type::kExpandString) return std::nullopt;
        return Zarvena::text::utf16ToUtf8(registry::textOf(value.data));
    } catch (const std::exception&) {
        // No hive, no record, or an unreadable one: not installed.
        return std::nullopt;
    }
}

std::optional<std::string> fromRecord(std::u16string_view productCode, std::u16string_view componentCode) {
    const std::optional<std::string> recorded = recordedPath(productCode, componentCode);
    if (!recorded) return std::nullopt;
    return presentFile(*recorded);
}

const char* configuredFolder() {
    const char* configured = std::getenv(kInstallDirVariable);
    return configured != nullptr && configured[0] != '\0' ? configured : nullptr;
}

}  // namespace

std::optional<std::string> queryComponentPath(std::u16string_view productCode, std::u16string_view componentCode) {
    if (const char* configured = configuredFolder()) {
        const auto keyFile = keyFileOf(componentCode);
        // With a folder configured the registry is never consulted, even for another product.
        if (productCode != kProductCode || !keyFile) return std::nullopt;
        std::error_code error;
        // If absolute fails it returns an empty path, which presentFile rejects as not absolute.
        return presentFile(fs::absolute(fs::path(configured) / *keyFile, error));
    }
    return fromRecord(productCode, componentCode);
}

std::optional<InstallFolder> expectedInstallFolder() {
    if (const char* configured = configuredFolder()) {
        std::error_code error;
        const fs::path absolute = fs::absolute(configured, error);
        // The flag records that the folder came from the variable, and a failed absolute keeps the
        // text as given.
        return InstallFolder{error ? fs::path(configured) : absolute, true};
    }
    const std::optional<std::string> core = recordedPath(kProductCode, kCoreComponent);
    // The folder comes from the recorded core path even if that file is gone; for example,
    // /opt/zv/lib/core.so gives /opt/zv/lib.
    if (!core || core->empty()) return std::nullopt;
    return InstallFolder{fs::path(*core).parent_path(), false};
}

}  // namespace zv::common
