#include "messages/LanguageIndex.h"

#include <atomic>

namespace zv::messages {
namespace {
// Relaxed atomic: a plain value in behaviour, but free of data races when a
// worker thread reads a text while the UI thread changes the language.
std::atomic<std::int32_t> g_languageIndex{LanguageEnglish};
}  // namespace

std::int32_t languageIndex() { return g_languageIndex.load(std::memory_order_relaxed); }

void setLanguageIndex(std::int32_t index) { g_languageIndex.store(index, std::memory_order_relaxed); }

}  // namespace zv::messages
