#include "core/Settings.h"

#include <ctime>
#include <exception>
#include <optional>
#include <vector>

#include "messages/LanguageIndex.h"
#include "registry/Hive.h"
#include "registry/HiveReader.h"
#include "registry/ValueData.h"
#include "zvlib/TextCodec.h"

namespace zv::core {
namespace {

using messages::LanguageEnglish;
using messages::LanguageRussian;
using messages::setLanguageIndex;
using registry::HiveId;

// The read routine's enumeration buffers: a name needs room for its
// terminating zero, so 1023 characters is the longest that fits.
constexpr std::size_t kNameBufferChars = 1024;
constexpr std::size_t kDataBufferBytes = 3000;

constexpr std::u16string_view kLoadDateKey = u"Software\\Zarvena\\PDF\\LoadDate\\";
constexpr std::u16string_view kHandlerName = u"Zarvena PDF";

// Where the host keeps its per-user settings for one product and version.
struct HostKey {
    std::u16string name;  // the value name under LoadDate
    std::u16string path;  // below Software\Adobe\, ending in '\'
};

std::u16string decimal(std::uint32_t number) {
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

std::optional<HostKey> hostKey(const std::string& product, std::uint32_t major, std::uint32_t track) {
    HostKey key =
        product == "Reader" ? HostKey{u"Reader", u"Acrobat Reader\\"} : HostKey{u"Acrobat", u"Adobe Acrobat\\"};
    if (major <= 11) {
        key.name += decimal(major);
        key.path += decimal(major) + u".0\\";
        return key;
    }
    if (major < 15) return std::nullopt;
    std::u16string edition;
    if (track == 20)
        edition = u"DC";
    else if (track == 30 && (major == 15 || major == 17 || major == 20))
        edition = decimal(2000 + major);
    else if (track == 10)
        edition = u"Beta";
    else
        return std::nullopt;
    key.name += edition;
    key.path += edition + u"\\";
    return key;
}

// The current time as "%Y.%m.%d %H:%M:%S" in UTC.
std::optional<std::u16string> utcNow() {
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) return std::nullopt;
    std::tm calendar{};
    if (gmtime_r(&now, &calendar) == nullptr) return std::nullopt;
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &calendar);
    if (length == 0) return std::nullopt;
    return std::u16string(text, text + length);
}

bool writeText(std::u16string_view key, std::u16string_view name, std::u16string text) {
    Setting setting;
    setting.wide = std::move(text);
    return writeSetting(key, name, setting, SettingKind::Wide);
}

}  // namespace

bool readSetting(HiveId hive, std::u16string_view key, std::u16string_view name, Setting& setting, SettingKind kind) {
    switch (kind) {
        case SettingKind::Number:
            setting.number = 0;
            break;
        case SettingKind::Narrow:
            setting.narrow.clear();
            break;
        case SettingKind::Wide:
            setting.wide.clear();
            break;
    }

    std::vector<registry::Value> values;
    try {
        values = registry::readKeyValues(hive, key);
    } catch (const std::exception&) {
        return false;
    }

    for (const registry::Value& value : values) {
        // A value that does not fit the buffers ends the enumeration; the
        // values after it are not seen.
        if (value.name.size() >= kNameBufferChars || value.data.size() > kDataBufferBytes) break;
        if (value.data.empty() || value.name != name) continue;
        if (kind == SettingKind::Number) {
            if (value.type != registry::type::kDword) continue;
            // Anything but 4 bytes is not a number; copying it whole would
            // overrun the 32-bit field.
            const auto number = registry::dwordOf(value.data);
            if (!number) continue;
            setting.number = *number;
            return true;
        }
        if (value.type != registry::type::kString && value.type != registry::type::kExpandString) continue;
        // Bounded by the data: a string stored without its terminator is
        // read to its end, not beyond.
        std::u16string text = registry::textOf(value.data);
        if (kind == SettingKind::Wide)
            setting.wide = std::move(text);
        else
            setting.narrow = Zarvena::text::utf16ToCp1251(text);
        return true;
    }
    return false;
}

bool writeSetting(std::u16string_view key, std::u16string_view name, const Setting& setting, SettingKind kind) {
    std::uint32_t valueType = 0;
    std::vector<std::uint8_t> data;
    switch (kind) {
        case SettingKind::Number:
            valueType = registry::type::kDword;
            data = registry::dwordData(setting.number);
            break;
        case SettingKind::Wide:
            // Stored with its terminating zero, as the readers' checks expect.
            valueType = registry::type::kString;
            data = registry::textData(setting.wide);
            break;
        case SettingKind::Narrow:
            return false;
    }
    try {
        registry::Hive hive = registry::Hive::open(HiveId::CurrentUser, registry::Access::Write);
        hive.setValue(key, name, valueType, data);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool getLanguage(Zarvena::CWStringProxy* tag) {
    Setting setting;
    if (readSetting(HiveId::CurrentUser, kProductKey, u"Language", setting, SettingKind::Wide)) {
        const bool russian = setting.wide == u"RU";
        const bool english = setting.wide == u"EN";
        // A tag that names no language of ours leaves the texts on the
        // default language, as a missing value does; the user's value is
        // not overwritten.
        setLanguageIndex(english ? LanguageEnglish : LanguageRussian);
        if (tag != nullptr) *tag = setting.wide;
        return russian || english;
    }
    setLanguageIndex(LanguageRussian);
    if (!writeText(kProductKey, u"Language", u"RU")) return false;
    if (tag != nullptr) *tag = u"RU";
    return true;
}

bool getShowHostWindow(std::uint8_t* flag) {
    Setting setting;
    const bool found = readSetting(HiveId::CurrentUser, kProductKey, u"bShowAcrobatWnd", setting, SettingKind::Number);
    if (flag != nullptr) *flag = found && setting.number == 1 ? 1 : 0;
    return found;
}

bool registerDefaultHandler(const std::string& product, std::uint32_t major, std::uint32_t track) {
    Setting setting;
    if (!readSetting(HiveId::LocalMachine, kProductKey, u"UseAsDefaultHandler", setting, SettingKind::Number))
        return false;
    if (setting.number == 0) return true;

    Setting installDate;
    if (!readSetting(HiveId::LocalMachine, kProductKey, u"InstallDate", installDate, SettingKind::Wide)) return false;

    const auto host = hostKey(product, major, track);
    if (!host) return false;

    // Registered after the last installation: nothing to do.
    Setting loadDate;
    if (readSetting(HiveId::CurrentUser, kLoadDateKey, host->name, loadDate, SettingKind::Wide) &&
        loadDate.wide >= installDate.wide)
        return true;

    const auto now = utcNow();
    if (!now) return false;

    const std::u16string handlers = u"Software\\Adobe\\" + host->path + u"Security\\cHandlers\\";
    if (!writeText(handlers, u"aPrivKey", std::u16string(kHandlerName))) return false;
    if (!writeText(handlers, u"aVerify", std::u16string(kHandlerName))) return false;
    Setting verifyAlways;
    verifyAlways.number = 1;
    if (!writeSetting(handlers, u"bVerifyUseAlways", verifyAlways, SettingKind::Number)) return false;

    return writeText(kLoadDateKey, host->name, *now);
}

std::uint32_t signatureSize() {
    Setting setting;
    if (readSetting(HiveId::CurrentUser, kProductKey, u"SignatureSize", setting, SettingKind::Number) &&
        setting.number > kMinimumSignatureSize)
        return setting.number;
    return kMinimumSignatureSize;
}

}  // namespace zv::core
