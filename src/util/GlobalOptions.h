#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "util/OptionParser.h"

namespace zv::util {

// The options before the command: -h/--help, -V/--version, -e/--errorcode,
// -t/--time.
class GlobalOptions {
public:
    GlobalOptions();

    // false when parsing failed (getopt's or our message printed, the hint
    // not yet).
    bool parse(const std::vector<std::string>& arguments, std::ostream& err);

    bool help() const { return parsed_ && parsed_->help(); }
    bool version() const { return parsed_ && parsed_->version(); }
    bool errorCode() const { return parsed_ && parsed_->flag("errorcode"); }
    bool time() const { return parsed_ && parsed_->flag("time"); }

    void printVersion(std::ostream& out) const;
    // The help screen and the list of commands.
    void printHelp(std::ostream& out) const;

private:
    OptionParser parser_;
    std::optional<ParsedOptions> parsed_;
};

}  // namespace zv::util
