#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zv::util {

// One option of a parser's table.
struct OptionSpec {
    enum class Kind { Flag, String, Integer, Choice };

    std::string longName;
    char shortName = 0;  // 0: long form only
    Kind kind = Kind::Flag;
    std::string defaultValue;          // String, Choice: text; Integer: decimal
    std::vector<std::string> choices;  // Choice
    bool required = false;
    std::string dependsOn;    // long name of the option this one needs
    std::string helpLine;     // as printed ("\n" breaks it)
    std::string sectionHead;  // printed (with its own line break) before helpLine
};

// The options as parsed: for each option how often it was given and its
// value (the default when not given; a choice's full value).
class ParsedOptions {
public:
    int given(const std::string& name) const;
    const std::string& text(const std::string& name) const;
    std::int32_t number(const std::string& name) const;
    bool flag(const std::string& name) const { return given(name) > 0; }
    bool help() const { return help_; }
    bool version() const { return version_; }

private:
    friend class OptionParser;
    std::map<std::string, int> given_;
    std::map<std::string, std::string> texts_;
    std::map<std::string, std::int32_t> numbers_;
    bool help_ = false;
    bool version_ = false;
};

// A command-line parser over getopt_long, with the checks and messages of a
// gengetopt parser: an option given twice, a choice matched exactly or by a
// unique prefix, integers with automatic base, required options and
// dependencies (all checked, then failing). getopt_long's own diagnostics go
// to stderr, prefixed with the program name. Parsing stops, successfully, at
// the first --help or --version.
class OptionParser {
public:
    OptionParser(std::string programName, std::string shortOptions, std::vector<OptionSpec> options);

    // `arguments` follow the program name (or the command word). nullopt
    // when parsing failed; the messages are printed on `err`.
    std::optional<ParsedOptions> parse(const std::vector<std::string>& arguments, std::ostream& err) const;

    const std::string& programName() const { return programName_; }
    // Every help line, with the section heads, each followed by "\n".
    void printOptionLines(std::ostream& out) const;

private:
    const OptionSpec* byShort(int c) const;
    bool store(const OptionSpec& spec, const char* argument, ParsedOptions& parsed, std::ostream& err) const;
    bool checkAfterParsing(const ParsedOptions& parsed, std::ostream& err) const;

    std::string programName_;
    std::string shortOptions_;
    std::vector<OptionSpec> options_;
};

}  // namespace zv::util
