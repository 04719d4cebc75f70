/*
 * Builds the finish page's outcome from the run result and the counts in the wizard model, and
 * opens the log or the output folder through the opener it was given.
 */
#include "wizard/FinishLogic.h"

#include <cstdint>
#include <cstdio>

#include "wizard/ProgressLogic.h"
#include "zvlib/SystemErrorText.h"

namespace zv::wizard {
namespace {

constexpr const char16_t* kLineBreak = u"\r\n";
constexpr const char16_t* kTotal = u"Всего документов PDF: ";
constexpr const char16_t* kSigned = u"Подписано: ";
constexpr const char16_t* kVerified = u"Успешно проверено: ";
constexpr const char16_t* kNotSigned = u"Не подписано: ";
constexpr const char16_t* kNotVerified = u"Не проверено: ";

std::u16string ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

std::u16string number(std::int64_t value) { return ascii(std::to_string(value).c_str()); }

// "%#lx" of the code as the 32-bit value it is.
std::u16string hexCode(std::uint32_t code) {
    char text[24];
    // With the # flag, 42 prints as "0x2a", while zero prints as a plain "0".
    std::snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(code));
    return ascii(text);
}

}  // namespace

void FinishLogic::activate() {
    const std::uint32_t result = model_.runResult;
    // The result is read as a signed 32-bit value: 0x80070005 is negative and counts as a failure,
    // while 0 or any positive code counts as success.
    succeeded_ = static_cast<std::int32_t>(result) >= 0;
    status_ = succeeded_ ? kWizardSucceeded : kWizardFailed;
    if (!succeeded_) {
        summary_ = Zarvena::systemErrorText(result) + u" (" + hexCode(result) + u" )";
        return;
    }
    const bool verify = model_.mode == Mode::Verify;
    std::u16string text = summary_;
    if (!text.empty()) text += kLineBreak;
    if (result == kRunCancelled) text += std::u16string(kCancelledByUser) + kLineBreak + kLineBreak;
    text += kTotal + number(model_.totalCount) + kLineBreak;
    text += (verify ? kVerified : kSigned) + number(model_.successfulCount) + kLineBreak;
    text += (verify ? kNotVerified : kNotSigned) +
            number(static_cast<std::int64_t>(model_.totalCount) - model_.successfulCount);
    summary_ = std::move(text);
}

void FinishLogic::openLog() const {
    // Nothing happens without an opener or when the path is empty.
    if (opener_ && !model_.logPath.empty()) opener_(model_.logPath);
}

void FinishLogic::openSignedDocuments() const {
    if (opener_ && !model_.settings.DirTrueForSign.empty()) opener_(model_.settings.DirTrueForSign);
}

}  // namespace zv::wizard
