#include "util/Command.h"

namespace zv::util {

Command::Command(std::string programName, std::string revision, std::string usage, std::string shortOptions,
                 std::vector<OptionSpec> options)
    : parser_(std::move(programName), std::move(shortOptions), std::move(options)),
      revision_(std::move(revision)),
      usage_(std::move(usage)) {}

bool Command::parse(const std::vector<std::string>& arguments, std::ostream& err) {
    options_ = parser_.parse(arguments, err);
    return options_.has_value();
}

void Command::printVersion(std::ostream& out) const { out << name() << " " << revision_ << "\n"; }

void Command::printHelp(std::ostream& out) const {
    printVersion(out);
    out << "\n"
        << usage_ << "\n"
        << "\n";
    parser_.printOptionLines(out);
}

}  // namespace zv::util
