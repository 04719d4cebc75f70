#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace zv::broker {

// The broker's answers to --help (usage on `out`) and --version, given as
// its only argument, before the core is bound; nullopt for every other
// command line, which the broker serves.
std::optional<int> answerHelpOrVersion(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace zv::broker
