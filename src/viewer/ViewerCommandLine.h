#pragma once

#include <iosfwd>
#include <optional>

namespace zv::viewer {

// The usage line printed on a wrong command line.
inline constexpr const char* kViewerUsageLine = "usage: zvpdfviewer [--protected] [FILE]\n";

// --help (-h) or --version anywhere among the arguments: the answer on `out`
// and status 0. Read from argv before any QApplication exists, so that it
// needs no display; nullopt when neither is there.
std::optional<int> answerHelpOrVersion(int argc, const char* const* argv, std::ostream& out);

}  // namespace zv::viewer
