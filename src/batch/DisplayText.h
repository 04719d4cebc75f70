#pragma once

#include <string>

namespace zv::batch {

// A file or folder name as log and console lines show it: CR, LF and TAB as
// \r, \n, \t, every other C0 or C1 control and DEL as \xHH. No name can
// then start a line of its own or move the terminal's cursor. Backslashes
// stay as they are.
std::u16string displayText(const std::u16string& text);

}  // namespace zv::batch
