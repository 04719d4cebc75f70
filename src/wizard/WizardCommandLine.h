#pragma once

#include <iosfwd>
#include <optional>

namespace zv::wizard {

// --help (-h) or --version anywhere among the arguments: the answer on `out`
// and status 0. Read from argv before any QApplication exists, so that it
// needs neither a display nor a PDF host; nullopt when neither is there
// (other arguments are Qt's or ignored).
std::optional<int> answerHelpOrVersion(int argc, const char* const* argv, std::ostream& out);

}  // namespace zv::wizard
