/*
 * Builds the positional argument lists of the ZVSign and ZVVerify script calls from the batch
 * settings.
 */
#include "batch/ScriptCalls.h"

#include "batch/AppearanceText.h"
#include "batch/BatchSettings.h"
#include "contracts/CadesForm.h"
#include "zvlib/Hex.h"

namespace zv::batch {
namespace {

// ASCII whitespace only.
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

std::u16string trim(const std::u16string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

ScriptArgument permissionMode(const BatchSettings& s) {
    // Uncertified signatures pass 1 with LockAfterSign and 0 without it. Certified ones map
    // Permissions 1, 2 and 3 to 2, 3 and 4. For example, Permissions 2 gives 3.
    if (s.IsCertified == 0) return std::int32_t{s.LockAfterSign != 0 ? 1 : 0};
    switch (s.Permissions) {
        case 1:
            return std::int32_t{2};
        case 2:
            return std::int32_t{3};
        case 3:
            return std::int32_t{4};
        default:
            return std::monostate{};
    }
}

// Always a present string, so an empty value is passed as an empty string rather than the null
// string.
ScriptArgument text(const std::u16string& value) { return std::optional<std::u16string>(value); }

}  // namespace

std::u16string certificateHex(const std::vector<std::uint8_t>& der) { return zv::toHex16(der); }

std::vector<ScriptArgument> signArguments(const BatchSettings& s) {
    // Order is the script function's parameter order, so entries must not be reordered.
    return {text(certificateHex(s.Cert)),
            text(s.Pin),
            permissionMode(s),
            text(s.Reason),
            text(s.Location),
            text(s.Contact),
            text(trim(s.CurrentTSP)),
            false,
            false,
            appearanceText(s),
            static_cast<std::uint32_t>(s.CadesType)};
}

std::vector<ScriptArgument> verifyArguments(const BatchSettings& s) {
    // VerifyAll passes an empty string, so no particular certificate is required.
    return {s.CadesType == host::CadesFormXLongType1, s.IsCertified != 0,
            text(s.VerifyAll != 0 ? std::u16string() : certificateHex(s.Cert)), false, s.CadesType == host::CadesFormT};
}

}  // namespace zv::batch
