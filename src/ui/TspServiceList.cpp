/*
 * Loads and saves the current user's time-stamp service addresses in the registry hive. load reads
 * TSPCount and keeps the TSP_<i> values with i below it, in index order, skipping any that are not
 * well-formed text. The list is then edited in memory, and only select rewrites the key. Hive
 * errors on load give an empty list; on save they are swallowed so the chosen address still
 * returns.
 */
#include "ui/TspServiceList.h"

#include <charconv>
#include <exception>
#include <map>
#include <utility>

#include "registry/Hive.h"
#include "registry/RegistryTypes.h"
#include "registry/ValueData.h"

namespace zv::ui {

namespace {

using registry::Access;
using registry::Hive;
using registry::HiveId;

constexpr std::u16string_view kProductKey = u"Software\\Zarvena\\PDF";
constexpr std::u16string_view kCountName = u"TSPCount";
constexpr std::u16string_view kItemPrefix = u"TSP_";

// The index of a value named "TSP_<i>" in its canonical decimal form
// ("TSP_01" is not TSP_1).
std::optional<std::uint32_t> itemIndex(std::u16string_view name) {
    if (!name.starts_with(kItemPrefix)) return std::nullopt;
    const std::u16string_view digits = name.substr(kItemPrefix.size());
    // Empty, longer than ten digits or with a leading zero is rejected; ten digits fit in 64 bits,
    // so the sum below cannot overflow before the 32-bit check.
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == u'0')) return std::nullopt;
    std::uint64_t index = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        index = index * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    // "TSP_4294967295" passes; "TSP_4294967296" also has ten digits but is out of range and
    // rejected.
    if (index > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(index);
}

std::u16string itemName(std::size_t index) {
    const std::string digits = std::to_string(index);
    return std::u16string(kItemPrefix) + std::u16string(digits.begin(), digits.end());
}

std::uint32_t countOf(const registry::Value& value) {
    // A TSPCount of any type but DWORD, or with unreadable data, counts as zero, so no item is
    // loaded.
    if (value.type != registry::type::kDword) return 0;
    return registry::dwordOf(value.data).value_or(0);
}

// A stored address: a text value of whole UTF-16 units whose last unit, when
// there is one, is the terminating zero. Shown as a C string: up to the first
// zero.
std::optional<std::u16string> addressOf(const registry::Value& value) {
    if (value.type != registry::type::kString && value.type != registry::type::kExpandString) return std::nullopt;
    const auto& bytes = value.data;
    if (bytes.size() % 2 != 0) return std::nullopt;
    // E.g. 6 bytes ending 00 00 pass; 5 bytes, or 6 ending 41 00, do not; empty data passes.
    if (!bytes.empty() && (bytes[bytes.size() - 2] != 0 || bytes.back() != 0)) return std::nullopt;
    return registry::textOf(bytes);
}

std::map<std::uint32_t, const registry::Value*> storedItems(const std::vector<registry::Value>& values,
                                                            std::uint32_t count) {
    std::map<std::uint32_t, const registry::Value*> items;
    for (const auto& value : values) {
        const auto index = itemIndex(value.name);
        // Only indices below count are kept; the map orders them by index whatever order the hive
        // lists the values in.
        if (index && *index < count) items.emplace(*index, &value);
    }
    return items;
}

}  // namespace

TspServiceList TspServiceList::load() {
    std::vector<registry::Value> values;
    try {
        values = Hive::open(HiveId::CurrentUser, Access::Read).values(kProductKey);
    } catch (const std::exception&) {
        // A failure opening or reading the key gives a default list with loadedCount 0, so a later
        // select deletes no old entries.
        return {};
    }
    std::uint32_t count = 0;
    for (const auto& value : values)
        if (value.name == kCountName) count = countOf(value);
    std::vector<std::u16string> items;
    for (const auto& [index, value] : storedItems(values, count)) {
        // Values that fail addressOf are skipped and the rest close up, so gaps in the numbering
        // vanish.
        if (auto address = addressOf(*value)) items.push_back(std::move(*address));
    }
    return TspServiceList(std::move(items), count);
}

std::size_t TspServiceList::add() {
    items_.emplace_back(kNewTspAddress);
    return items_.size() - 1;
}

bool TspServiceList::remove(std::size_t index) {
    if (index >= items_.size()) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool TspServiceList::edit(std::size_t index, std::u16string text) {
    if (index >= items_.size()) return false;
    items_[index] = std::move(text);
    return true;
}

std::optional<std::u16string> TspServiceList::select(std::optional<std::size_t> selected) const {
    if (!canSelect(selected)) return std::nullopt;
    // Copied before the hive is touched, so the address is returned whatever the writes do.
    std::u16string chosen = items_[*selected];
    try {
        Hive hive = Hive::open(HiveId::CurrentUser, Access::Write);
        // createKey first, so a missing key exists before values are read and written.
        hive.createKey(kProductKey);
        const std::vector<registry::Value> values = hive.values(kProductKey);
        // Clears the entries counted at load: with a loaded TSPCount of 5 and now 3 items,
        // TSP_0..TSP_4 are removed where present, then TSP_0..TSP_2 and a TSPCount of 3 are
        // written. Values at or past the loaded count stay.
        for (const auto& [index, value] : storedItems(values, loadedCount_)) {
            const std::u16string& name = value->name;
            try {
                hive.deleteValue(kProductKey, name);
            } catch (const std::exception&) {
                // Gone meanwhile: nothing to delete.
            }
        }
        hive.setValue(kProductKey, kCountName, registry::type::kDword,
                      registry::dwordData(static_cast<std::uint32_t>(items_.size())));
        for (std::size_t i = 0; i < items_.size(); ++i)
            hive.setValue(kProductKey, itemName(i), registry::type::kString, registry::textData(items_[i]));
    } catch (const std::exception&) {
        // The settings cannot be written; the user's choice still stands.
    }
    return chosen;
}

}  // namespace zv::ui
