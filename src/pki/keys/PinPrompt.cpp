/*
 * Keeps the process-wide PIN prompt behind a mutex and the parent window id in an atomic.
 * pinPrompt hands out a copy, so the caller runs the prompt without holding the lock.
 */
#include "pki/keys/PinPrompt.h"

#include <atomic>
#include <mutex>

namespace zv::pki {
namespace {

std::mutex promptMutex;
PinPrompt& installedPrompt() {
    static PinPrompt prompt;
    return prompt;
}
std::atomic<std::uintptr_t> parentWindow{0};

}  // namespace

void setPinPrompt(PinPrompt prompt) {
    const std::lock_guard lock(promptMutex);
    installedPrompt() = std::move(prompt);
}

PinPrompt pinPrompt() {
    const std::lock_guard lock(promptMutex);
    return installedPrompt();
}

void setPromptParentWindow(std::uintptr_t window) { parentWindow.store(window); }

std::uintptr_t promptParentWindow() { return parentWindow.load(); }

}  // namespace zv::pki
