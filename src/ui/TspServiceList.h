#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::ui {

// The current user's time-stamp service addresses, kept under the product key
// as "TSPCount" and "TSP_0".."TSP_<n-1>". The list is edited in memory; only
// select() writes it back, so a cancelled dialog leaves the settings as they
// were.
class TspServiceList {
public:
    // Reads the list from the current user's hive; an unreadable key gives an
    // empty list.
    static TspServiceList load();

    TspServiceList() = default;
    explicit TspServiceList(std::vector<std::u16string> items, std::uint32_t loadedCount = 0)
        : items_(std::move(items)), loadedCount_(loadedCount) {}

    const std::vector<std::u16string>& items() const { return items_; }
    // The "TSPCount" read at load: how many "TSP_<i>" select() clears.
    std::uint32_t loadedCount() const { return loadedCount_; }

    // Appends the address template a new entry starts from; returns its index.
    std::size_t add();
    bool remove(std::size_t index);
    bool edit(std::size_t index, std::u16string text);

    bool canSelect(std::optional<std::size_t> selected) const { return selected && *selected < items_.size(); }
    // The selected address, after writing the whole list back to the hive
    // (a hive that cannot be written still gives the address); nullopt, with
    // nothing written, when nothing valid is selected.
    std::optional<std::u16string> select(std::optional<std::size_t> selected) const;

private:
    std::vector<std::u16string> items_;
    std::uint32_t loadedCount_ = 0;
};

inline constexpr std::u16string_view kNewTspAddress = u"http://";

}  // namespace zv::ui
