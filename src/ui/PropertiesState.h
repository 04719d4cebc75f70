#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "contracts/CoreDialogs.h"

namespace zv::ui {

// The signature properties dialog's decisions, apart from its widgets.
class PropertiesState {
public:
    // The values the dialog ends with.
    enum Action : std::int32_t { Close = 0, Validate = 1, ViewSigned = 3 };

    // The request's texts in the order the core gives them.
    enum class Text { Signer = 0, Date = 1, Location = 2, Contact = 3, Reason = 4 };

    // What a "Show..." button does with what the core gave it.
    enum class Show { View, Error, Nothing };

    explicit PropertiesState(dialogs::PropertiesRequest request) : request_(std::move(request)) {}

    const dialogs::PropertiesRequest& request() const { return request_; }

    // Empty when the core gave fewer texts.
    std::u16string text(Text which) const;

    // The signing time's picture and explanation: a time stamp's or the
    // signer's own clock's.
    std::uint32_t timeIcon() const;
    std::uint32_t timeTextCode() const;
    bool canShowTimestamp() const { return request_.hasTimestamp; }

    template <typename View>
    static Show showFor(const dialogs::Shown<View>& shown) {
        if (shown.view) return Show::View;
        return shown.error.messageCode != 0 ? Show::Error : Show::Nothing;
    }

private:
    dialogs::PropertiesRequest request_;
};

}  // namespace zv::ui
