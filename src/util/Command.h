#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "util/OptionParser.h"

namespace zv::batch {
class AutomationHost;
}

namespace zv::util {

class Console;

// What a command runs with: the console and the PDF host.
struct CommandContext {
    Console& console;
    batch::AutomationHost& host;
};

// One command of zvpdfutil: its options, program name ("zvpdfutil sign"),
// help and version screens (the product's version), and its run. The run answers the program's
// result or raises BatchError.
class Command {
public:
    // `notes`: lines the help screen shows after the options.
    Command(std::string programName, std::string usage, std::string shortOptions, std::vector<OptionSpec> options,
            std::string notes = {});
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const std::string& name() const { return parser_.programName(); }
    // Parses the arguments after the command word; false when parsing
    // failed (the messages are printed on `err`).
    bool parse(const std::vector<std::string>& arguments, std::ostream& err);
    bool helpWanted() const { return options_ && options_->help(); }
    bool versionWanted() const { return options_ && options_->version(); }
    void printHelp(std::ostream& out) const;
    void printVersion(std::ostream& out) const;
    // Warnings about options given that change nothing as combined; the
    // run goes on as without them.
    virtual void warnAboutOptions(std::ostream& /*err*/) const {}
    // Values each option accepts but the command cannot run with; false
    // when one is wrong (the messages are printed on `err`): a usage error.
    virtual bool checkValues(std::ostream& /*err*/) const { return true; }

    virtual std::uint32_t run(CommandContext& context) = 0;

protected:
    const ParsedOptions& options() const { return *options_; }

private:
    OptionParser parser_;
    std::string usage_;
    std::string notes_;
    std::optional<ParsedOptions> options_;
};

}  // namespace zv::util
