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

std::optional<std::string_view> keyFileOf(std::u16string_view componentCode) {
    if (componentCode == kCoreComponent) return kCoreModule;
    if (componentCode == kUiComponent) return kUiModule;
    return std::nullopt;
}

// Installed means the key file is there, as the installer reports a
// component whose key file is gone as absent.
std::optional<std::string> presentFile(const fs::path& path) {
    std::error_code error;
    if (!path.is_absolute() || !fs::is_regular_file(path, error)) return std::nullopt;
    return path.string();
}

std::optional<std::string> fromRecord(std::u16string_view productCode, std::u16string_view componentCode) {
    try {
        const auto hive = registry::Hive::open(registry::HiveId::LocalMachine, registry::Access::Read);
        const registry::Value value =
            hive.value(std::u16string(kInstallerKey) + std::u16string(productCode), componentCode);
        if (value.type != registry::type::kString && value.type != registry::type::kExpandString) return std::nullopt;
        return presentFile(Zarvena::text::utf16ToUtf8(registry::textOf(value.data)));
    } catch (const std::exception&) {
        // No hive, no record, or an unreadable one: not installed.
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> queryComponentPath(std::u16string_view productCode, std::u16string_view componentCode) {
    const char* configured = std::getenv(kInstallDirVariable);
    if (configured != nullptr && configured[0] != '\0') {
        const auto keyFile = keyFileOf(componentCode);
        if (productCode != kProductCode || !keyFile) return std::nullopt;
        std::error_code error;
        return presentFile(fs::absolute(fs::path(configured) / *keyFile, error));
    }
    return fromRecord(productCode, componentCode);
}

}  // namespace zv::common
