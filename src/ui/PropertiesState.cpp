/*
 * Answers the properties dialog's questions from the request alone, with no widgets involved.
 */
#include "ui/PropertiesState.h"

namespace zv::ui {

namespace {
constexpr std::uint32_t kIconWarning = 120;
constexpr std::uint32_t kIconTimestamp = 150;
constexpr std::uint32_t kSignerClock = 220;
constexpr std::uint32_t kTimestamped = 221;
}  // namespace

std::u16string PropertiesState::text(Text which) const {
    const auto index = static_cast<std::size_t>(which);
    // An enum value past the end of texts gives an empty string: with three texts, Contact (index
    // 3) reads as empty.
    return index < request_.texts.size() ? request_.texts[index] : std::u16string();
}

std::uint32_t PropertiesState::timeIcon() const { return request_.hasTimestamp ? kIconTimestamp : kIconWarning; }

std::uint32_t PropertiesState::timeTextCode() const { return request_.hasTimestamp ? kTimestamped : kSignerClock; }

}  // namespace zv::ui
