/*
 * Wraps one OptionParser per command. parse stores the parsed options, and the help and version
 * queries and options() all read them, so parse must run first. The help screen is the version,
 * the usage text, the option lines, then any notes.
 */
#include "util/Command.h"

#include "zvlib/ProductVersion.h"

namespace zv::util {

Command::Command(std::string programName, std::string usage, std::string shortOptions, std::vector<OptionSpec> options,
                 std::string notes)
    : parser_(std::move(programName), std::move(shortOptions), std::move(options)),
      usage_(std::move(usage)),
      notes_(std::move(notes)) {}

bool Command::parse(const std::vector<std::string>& arguments, std::ostream& err) {
    // A failed parse leaves options_ empty, so helpWanted and versionWanted answer false and
    // options() must not be called.
    options_ = parser_.parse(arguments, err);
    return options_.has_value();
}

void Command::printVersion(std::ostream& out) const { zv::printVersion(out, name()); }

void Command::printHelp(std::ostream& out) const {
    printVersion(out);
    out << "\n"
        << usage_ << "\n"
        << "\n";
    parser_.printOptionLines(out);
    if (!notes_.empty()) out << "\n" << notes_;
}

}  // namespace zv::util
