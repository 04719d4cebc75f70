/*
 * Trims and checks folder paths the user typed, creating missing folders and reporting failure
 * through the message sink.
 */
#include "wizard/FolderCheck.h"

#include <filesystem>
#include <system_error>

#include "wizard/MessageSink.h"
#include "zvlib/TextCodec.h"

namespace zv::wizard {
namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

std::u16string trimFolder(std::u16string_view folder) {
    std::size_t begin = 0, end = folder.size();
    while (begin < end && isBlank(folder[begin])) ++begin;
    while (end > begin && isBlank(folder[end - 1])) --end;
    return std::u16string(folder.substr(begin, end - begin));
}

bool checkFolder(std::u16string_view folder, MessageSink& messages) {
    const std::u16string text = trimFolder(folder);
    if (text.empty()) return true;
    const std::filesystem::path path(Zarvena::text::utf16ToUtf8(text));
    // "/" (or "//"): nothing to create, as a drive root elsewhere.
    if (path.has_root_directory() && path.relative_path().empty()) return true;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // A path that names an existing file fails is_directory, so it too shows the message.
    if (!error && std::filesystem::is_directory(path, error)) return true;
    messages.show({Message::Icon::Error, u"Не удалось создать указанную директорию: " + text});
    return false;
}

}  // namespace zv::wizard
