#pragma once

#include <string>

namespace zv::batch {

// A file or folder name as log and console lines show it: CR, LF and TAB as
// \r, \n, \t, every other C0 or C1 control and DEL as \xHH (\u00HH above
// 0xFF never occurs: C1 ends at 0x9F). No name can then start a line of its
// own or move the terminal's cursor.
std::u16string displayText(const std::u16string& text);

}  // namespace zv::batch
