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
// help and version screens, and its run. The run answers the program's
// result or raises BatchError.
class Command {
public:
    Command(std::string programName, std::string revision, std::string usage, std::string shortOptions,
            std::vector<OptionSpec> options);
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

    virtual std::uint32_t run(CommandContext& context) = 0;

protected:
    const ParsedOptions& options() const { return *options_; }

private:
    OptionParser parser_;
    std::string revision_;
    std::string usage_;
    std::optional<ParsedOptions> options_;
};

}  // namespace zv::util
