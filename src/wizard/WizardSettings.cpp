#include "wizard/WizardSettings.h"

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/BatchLog.h"
#include "batch/BatchSettings.h"
#include "pki/certificates/Certificate.h"
#include "registry/Hive.h"
#include "registry/HiveReader.h"
#include "registry/RegistryTypes.h"
#include "registry/ValueData.h"
#include "wizard/WizardModel.h"
#include "zvlib/TextCodec.h"

namespace zv::wizard {
namespace {

using batch::BatchSettings;
using registry::HiveId;
namespace type = registry::type;

constexpr std::u16string_view kKey = u"Software\\Zarvena\\PDF";

enum class Kind {
    Text,         // REG_SZ (REG_EXPAND_SZ read as well, not expanded)
    Number,       // REG_DWORD, held as stored
    Flag,         // REG_DWORD, held as 1 when not 0
    Certificate,  // REG_BINARY, the DER of one certificate
    HideStart,    // REG_DWORD, the wizard's own flag, held as 1 when not 0
};

struct Entry {
    std::u16string_view name;
    Kind kind;
    std::u16string BatchSettings::*text = nullptr;
    std::int32_t BatchSettings::*number = nullptr;
    std::int32_t defaultNumber = 0;
};

constexpr Entry text(std::u16string_view name, std::u16string BatchSettings::*field) {
    return {name, Kind::Text, field, nullptr, 0};
}
constexpr Entry number(std::u16string_view name, std::int32_t BatchSettings::*field, std::int32_t byDefault = 0) {
    return {name, Kind::Number, nullptr, field, byDefault};
}
constexpr Entry flag(std::u16string_view name, std::int32_t BatchSettings::*field) {
    return {name, Kind::Flag, nullptr, field, 0};
}

// In the order the values are saved.
constexpr std::array kTable{
    text(u"DirInForSign", &BatchSettings::DirInForSign),
    text(u"DirTrueForSign", &BatchSettings::DirTrueForSign),
    text(u"DirLog", &BatchSettings::DirLog),
    text(u"DirFalseForSign", &BatchSettings::DirFalseForSign),
    text(u"DirInForVerify", &BatchSettings::DirInForVerify),
    text(u"DirTrueForVerify", &BatchSettings::DirTrueForVerify),
    text(u"DirFalseForVerify", &BatchSettings::DirFalseForVerify),
    Entry{u"Cert", Kind::Certificate},
    number(u"CadesType", &BatchSettings::CadesType, 1),
    text(u"CurrentTSP", &BatchSettings::CurrentTSP),
    number(u"AppearanceType", &BatchSettings::AppearanceType, 1),
    number(u"PageNumber", &BatchSettings::PageNumber, 1),
    number(u"CoordX", &BatchSettings::CoordX, 100),
    number(u"CoordY", &BatchSettings::CoordY, 100),
    number(u"AppearanceWidth", &BatchSettings::AppearanceWidth, 200),
    number(u"AppearanceHeight", &BatchSettings::AppearanceHeight, 100),
    text(u"AppearanceTemplate", &BatchSettings::AppearanceTemplate),
    text(u"LogoPath", &BatchSettings::LogoPath),
    flag(u"IsCertified", &BatchSettings::IsCertified),
    flag(u"LockAfterSign", &BatchSettings::LockAfterSign),
    text(u"Reason", &BatchSettings::Reason),
    text(u"Location", &BatchSettings::Location),
    text(u"Contact", &BatchSettings::Contact),
    number(u"Permissions", &BatchSettings::Permissions),
    flag(u"IgnoreErrors", &BatchSettings::IgnoreErrors),
    number(u"VerifyAll", &BatchSettings::VerifyAll),
    Entry{u"NotShowStartPage", Kind::HideStart},
    number(u"RewriteFileOnSign", &BatchSettings::RewriteFileOnSign),
    number(u"RewriteFileOnVerify", &BatchSettings::RewriteFileOnVerify),
};

// A text is taken only whole: an even byte length and, unless empty, the
// terminating zero last. Code units after an inner zero are not part of it.
std::optional<std::u16string> wellFormedText(const registry::Value& value) {
    if (value.type != type::kString && value.type != type::kExpandString) return std::nullopt;
    const std::vector<std::uint8_t>& data = value.data;
    if (data.size() % 2 != 0) return std::nullopt;
    if (!data.empty() && (data[data.size() - 2] != 0 || data[data.size() - 1] != 0)) return std::nullopt;
    return registry::textOf(data);
}

std::optional<std::int32_t> numberOf(const registry::Value& value) {
    if (value.type != type::kDword) return std::nullopt;
    const std::optional<std::uint32_t> number = registry::dwordOf(value.data);
    if (!number) return std::nullopt;
    return static_cast<std::int32_t>(*number);
}

// The bytes when they are exactly one X.509 certificate; else none.
std::vector<std::uint8_t> certificateOf(const registry::Value& value) {
    if (value.type != type::kBinary) return {};
    try {
        pki::Certificate::decode(value.data);
        return value.data;
    } catch (const std::exception&) {
        return {};
    }
}

void loadEntry(const Entry& entry, const registry::Value* value, WizardModel& model) {
    BatchSettings& settings = model.settings;
    switch (entry.kind) {
        case Kind::Text: {
            std::u16string& field = settings.*entry.text;
            field = entry.text == &BatchSettings::DirLog ? defaultLogFolder() : std::u16string();
            if (value == nullptr) return;
            if (std::optional<std::u16string> text = wellFormedText(*value)) field = std::move(*text);
            return;
        }
        case Kind::Number:
        case Kind::Flag: {
            std::int32_t& field = settings.*entry.number;
            const std::optional<std::int32_t> number = value != nullptr ? numberOf(*value) : std::nullopt;
            if (!number)
                field = entry.defaultNumber;
            else if (entry.kind == Kind::Flag)
                field = *number != 0 ? 1 : 0;
            else
                field = *number;
            return;
        }
        case Kind::Certificate:
            settings.Cert = value != nullptr ? certificateOf(*value) : std::vector<std::uint8_t>();
            return;
        case Kind::HideStart: {
            const std::optional<std::int32_t> number = value != nullptr ? numberOf(*value) : std::nullopt;
            model.hideStartPage = number.value_or(0) != 0;
            return;
        }
    }
}

// The type and bytes an entry is saved as; nullopt when nothing is written.
std::optional<registry::Value> savedValue(const Entry& entry, const WizardModel& model) {
    const BatchSettings& settings = model.settings;
    registry::Value value;
    value.name = entry.name;
    switch (entry.kind) {
        case Kind::Text:
            value.type = type::kString;
            value.data = registry::textData(settings.*entry.text);
            return value;
        case Kind::Number:
        case Kind::Flag:
            value.type = type::kDword;
            value.data = registry::dwordData(static_cast<std::uint32_t>(settings.*entry.number));
            return value;
        case Kind::Certificate:
            // Without a chosen certificate the stored one stays.
            if (settings.Cert.empty()) return std::nullopt;
            value.type = type::kBinary;
            value.data = settings.Cert;
            return value;
        case Kind::HideStart:
            value.type = type::kDword;
            value.data = registry::dwordData(model.hideStartPage ? 1 : 0);
            return value;
    }
    return std::nullopt;
}

}  // namespace

// The console tool's per-user log folder, with a trailing separator as the
// folders page shows folders. Without a home folder it stays empty: the
// engine takes the same folder for an empty one and reports what is missing.
std::u16string defaultLogFolder() {
    try {
        return Zarvena::text::utf8ToUtf16(batch::BatchLog::defaultFolder().string() + "/");
    } catch (const std::exception&) {
        return {};
    }
}

void loadSettings(WizardModel& model) {
    // A missing, damaged or unusable hive or key leaves every default.
    std::vector<registry::Value> values;
    try {
        values = registry::readKeyValues(HiveId::CurrentUser, kKey);
    } catch (const std::exception&) {
        values.clear();
    }
    for (const Entry& entry : kTable) {
        const registry::Value* found = nullptr;
        for (const registry::Value& value : values)
            if (value.name == entry.name) found = &value;
        loadEntry(entry, found, model);
    }
}

void saveSettings(const WizardModel& model) {
    // The batch starts whatever the hive accepted: failures end here.
    try {
        registry::Hive hive = registry::Hive::open(HiveId::CurrentUser, registry::Access::Write);
        for (const Entry& entry : kTable) {
            try {
                if (const std::optional<registry::Value> value = savedValue(entry, model))
                    hive.setValue(kKey, value->name, value->type, value->data);
            } catch (const std::exception&) {
                // This value keeps what was stored before.
            }
        }
    } catch (const std::exception&) {
        // The hive cannot be opened for writing: nothing is saved.
    }
}

}  // namespace zv::wizard
