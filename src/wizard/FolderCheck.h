#pragma once

#include <string>
#include <string_view>

namespace zv::wizard {

class MessageSink;

// The folder text without blanks at either end.
std::u16string trimFolder(std::u16string_view folder);

// Makes sure a folder the user typed exists: blanks trimmed; an empty text
// and a root pass as they are; otherwise the folder is created with all
// missing parents (one that exists already is fine). Any other failure shows
// "Не удалось создать указанную директорию: %1" and answers false.
bool checkFolder(std::u16string_view folder, MessageSink& messages);

}  // namespace zv::wizard
