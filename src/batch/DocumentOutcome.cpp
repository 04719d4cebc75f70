/*
 * Builds the failure outcomes: each factory sets a log text and a code and leaves succeeded false
 * and the verification report empty, and only stoppingMessage sets stopsRun.
 */
#include "batch/DocumentOutcome.h"

#include "batch/BatchTexts.h"
#include "zvlib/SystemErrorText.h"
#include "zvlib/WinError.h"

namespace zv::batch {

DocumentOutcome DocumentOutcome::fromCode(std::uint32_t code) {
    // The log text is the system's description of the code itself.
    return {false, Zarvena::systemErrorText(code), code, false, {}};
}

DocumentOutcome DocumentOutcome::scriptMessage(std::u16string text) {
    return {false, std::move(text), Zarvena::win::NTE_FAIL, false, {}};
}

DocumentOutcome DocumentOutcome::engineMessage(std::u16string text) {
    return {false, std::move(text), Zarvena::win::E_FAIL, false, {}};
}

DocumentOutcome DocumentOutcome::unexpected() { return {false, texts::kUnexpected, Zarvena::win::E_FAIL, false, {}}; }

DocumentOutcome DocumentOutcome::stoppingMessage(std::u16string text, std::uint32_t code) {
    return {false, std::move(text), code, true, {}};
}

}  // namespace zv::batch
