/*
 * Holds the additional-settings dialog's mode and values and decides whether its "ОК" may close
 * it: the read values are kept first, then the folders go through checkFolder in a fixed order.
 */
#include "wizard/AdditionalSettings.h"

#include <utility>

#include "wizard/FolderCheck.h"

namespace zv::wizard {

AdditionalSettings::AdditionalSettings(Mode mode, AdditionalValues opening, MessageSink& messages)
    : mode_(mode), values_(std::move(opening)), messages_(messages) {}

std::u16string AdditionalSettings::errorLabel() const {
    return mode_ == Mode::Sign ? u"Директория для документов, которые не удалось подписать:"
                               : u"Директория с документами, подпись которых проверить не удалось:";
}

bool AdditionalSettings::accept(const AdditionalValues& read) {
    values_ = read;
    if (!checkFolder(values_.log, messages_)) return false;
    if (!checkFolder(values_.error, messages_)) return false;
    // The log folder is checked before the error folder, and the success folder only in Verify
    // mode; a false result skips every later check.
    return mode_ != Mode::Verify || checkFolder(values_.success, messages_);
}

}  // namespace zv::wizard
