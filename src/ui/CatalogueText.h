#pragma once

#include <QString>
#include <cstdint>

#include "messages/MessageCatalogue.h"

namespace zv::ui {

// A catalogue text in the dialog's language.
inline QString catalogueText(std::uint32_t code, std::int32_t language) {
    return QString::fromUtf16(messages::messageText(code, language));
}

}  // namespace zv::ui
