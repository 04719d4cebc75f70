/*
 * Turns a table of OptionSpec entries into a getopt_long run and collects the results in
 * ParsedOptions. Defaults are filled in first. Each option getopt_long reports is then checked and
 * stored by store. Finally the required and dependency checks run over the whole table. Long-only
 * options get codes from 256 on, so the table index can be recovered from the code. Any failure
 * returns nullopt after its message; help and version end the scan at once.
 */
#include "util/OptionParser.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace zv::util {
namespace {

// getopt_long's code for the long-only option i.
constexpr int kLongOnlyBase = 256;

std::string shortPart(const OptionSpec& spec) {
    return spec.shortName != 0 ? std::string(" (`-") + spec.shortName + "')" : std::string();
}

// strtol with base 0: "0x1F" gives 31 and "010" gives 8. "12abc" fails on the trailing characters,
// and "4294967296" fails as outside 32 bits.
std::optional<std::int32_t> parseInteger(const char* text) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    // Out of range is as wrong as trailing characters: the setting is 32 bits.
    if (end == nullptr || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

int ParsedOptions::given(const std::string& name) const {
    const auto it = given_.find(name);
    return it == given_.end() ? 0 : it->second;
}

const std::string& ParsedOptions::text(const std::string& name) const {
    static const std::string empty;
    const auto it = texts_.find(name);
    return it == texts_.end() ? empty : it->second;
}

std::int32_t ParsedOptions::number(const std::string& name) const {
    const auto it = numbers_.find(name);
    return it == numbers_.end() ? 0 : it->second;
}

OptionParser::OptionParser(std::string programName, std::string shortOptions, std::vector<OptionSpec> options)
    : programName_(std::move(programName)), shortOptions_(std::move(shortOptions)), options_(std::move(options)) {}

const OptionSpec* OptionParser::byShort(int c) const {
    for (const auto& spec : options_)
        if (spec.shortName != 0 && spec.shortName == c) return &spec;
    return nullptr;
}

bool OptionParser::store(const OptionSpec& spec, const char* argument, ParsedOptions& parsed, std::ostream& err) const {
    // given_ is set to 1 after each stored option, so a second occurrence of the same option is
    // refused here, even with the same value.
    if (parsed.given(spec.longName) > 0) {
        err << programName_ << ": `--" << spec.longName << "'" << shortPart(spec) << " option given more than once\n";
        return false;
    }
    switch (spec.kind) {
        case OptionSpec::Kind::Flag:
            break;
        case OptionSpec::Kind::String:
            parsed.texts_[spec.longName] = argument;
            break;
        case OptionSpec::Kind::Integer: {
            const auto value = parseInteger(argument);
            if (!value) {
                err << programName_ << ": invalid numeric value: " << argument << "\n";
                return false;
            }
            parsed.numbers_[spec.longName] = *value;
            break;
        }
        case OptionSpec::Kind::Choice: {
            const std::string given = argument;
            const std::string* match = nullptr;
            int prefixMatches = 0;
            for (const auto& choice : spec.choices) {
                if (choice == given) {
                    match = &choice;
                    prefixMatches = 1;
                    break;
                }
                // A choice matches exactly, which ends the search, or by prefix. With choices
                // "sha256" and "sha384", "sha" matches both and is ambiguous, while "sha2" matches
                // one and stores "sha256". An empty argument is a prefix of every choice.
                if (choice.compare(0, given.size(), given) == 0) {
                    match = &choice;
                    ++prefixMatches;
                }
            }
            if (prefixMatches != 1) {
                err << programName_ << ": " << (prefixMatches == 0 ? "invalid" : "ambiguous") << " argument, \""
                    << given << "\", for option `--" << spec.longName << "'" << shortPart(spec) << "\n";
                return false;
            }
            parsed.texts_[spec.longName] = *match;
            break;
        }
    }
    parsed.given_[spec.longName] = 1;
    return true;
}

// Goes through the whole table twice before answering, so every missing required option and every
// unmet dependency is reported in one run.
bool OptionParser::checkAfterParsing(const ParsedOptions& parsed, std::ostream& err) const {
    bool ok = true;
    for (const auto& spec : options_) {
        if (!spec.required || parsed.given(spec.longName) > 0) continue;
        err << programName_ << ": '--" << spec.longName << "'";
        if (spec.shortName != 0) err << " ('-" << spec.shortName << "')";
        err << " option required\n";
        ok = false;
    }
    for (const auto& spec : options_) {
        if (spec.dependsOn.empty() || parsed.given(spec.longName) == 0 || parsed.given(spec.dependsOn) > 0) continue;
        err << programName_ << ": '--" << spec.longName << "' option depends on option '" << spec.dependsOn << "'\n";
        ok = false;
    }
    return ok;
}

std::optional<ParsedOptions> OptionParser::parse(const std::vector<std::string>& arguments, std::ostream& err) const {
    ParsedOptions parsed;
    // Defaults come first, so an option not given still reads its default. An Integer default is
    // decimal text read with atoi, and an empty one gives 0.
    for (const auto& spec : options_) {
        if (spec.kind == OptionSpec::Kind::Integer)
            parsed.numbers_[spec.longName] = spec.defaultValue.empty() ? 0 : std::atoi(spec.defaultValue.c_str());
        else if (spec.kind != OptionSpec::Kind::Flag)
            parsed.texts_[spec.longName] = spec.defaultValue;
    }

    std::vector<option> longOptions;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        const auto& spec = options_[i];
        const int hasArgument = spec.kind == OptionSpec::Kind::Flag ? no_argument : required_argument;
        // Entry i's code is its short letter, or 256 + i when it has none. Example: entry 2 with
        // no letter gets 258, which maps back to options_[2].
        const int code = spec.shortName != 0 ? spec.shortName : kLongOnlyBase + static_cast<int>(i);
        longOptions.push_back(option{spec.longName.c_str(), hasArgument, nullptr, code});
    }
    longOptions.push_back(option{nullptr, 0, nullptr, 0});

    // getopt_long permutes and prints with argv[0]: our own mutable copies,
    // the program name first.
    std::vector<std::string> words{programName_};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    err.flush();  // getopt_long writes to stderr itself
    // parse can run more than once in one process (the global options, then a command's), so
    // getopt's scan state must be reset each time.
    optind = 0;   // a full new start of getopt's scan
    opterr = 1;
    for (;;) {
        const int c = ::getopt_long(static_cast<int>(words.size()), argv.data(), shortOptions_.c_str(),
                                    longOptions.data(), nullptr);
        if (c == -1) break;
        // getopt_long has already printed its own message for these codes, so nothing more is
        // written on err.
        if (c == '?' || c == ':') return std::nullopt;
        const OptionSpec* spec =
            c >= kLongOnlyBase ? &options_[static_cast<std::size_t>(c - kLongOnlyBase)] : byShort(c);
        // A letter in shortOptions_ with no table entry finds no spec and fails the parse without
        // a message.
        if (spec == nullptr) return std::nullopt;
        // Help and version return at once: later options go unchecked and required options are not
        // demanded.
        if (spec->longName == "help") {
            parsed.help_ = true;
            return parsed;
        }
        if (spec->longName == "version") {
            parsed.version_ = true;
            return parsed;
        }
        if (!store(*spec, optarg, parsed, err)) return std::nullopt;
    }
    if (!checkAfterParsing(parsed, err)) return std::nullopt;
    return parsed;
}

void OptionParser::printOptionLines(std::ostream& out) const {
    for (const auto& spec : options_) {
        if (!spec.sectionHead.empty()) out << spec.sectionHead << "\n";
        out << spec.helpLine << "\n";
    }
}

}  // namespace zv::util
