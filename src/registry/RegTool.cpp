/*
 * Runs the zvreg command line. run takes the leading options to pick a hive, converts each operand
 * after the command strictly from UTF-8 to UTF-16, then dispatches on the command name. get and
 * list open the hive for reading; set and delete open it for writing. The helpers above turn type
 * names and command-line texts into value bytes and back. A RegistryError becomes a one-line
 * message and exit status 1; any bad command line becomes a message and status 2 through
 * usageError.
 */
#include "registry/RegTool.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>

#include "registry/Hive.h"
#include "registry/RegistryError.h"
#include "registry/RegistryTypes.h"
#include "registry/ValueData.h"
#include "zvlib/Hex.h"
#include "zvlib/ProductVersion.h"
#include "zvlib/TextCodec.h"

namespace zv::registry {
namespace {

constexpr const char* kUsage =
    "Usage: zvreg [--machine|--user] COMMAND ARGUMENTS\n"
    "Reads and writes the Zarvena PDF settings hives.\n"
    "\n"
    "Commands:\n"
    "  get KEY NAME               print the data of the value NAME of KEY\n"
    "  set KEY NAME TYPE DATA     set a value, creating KEY when missing;\n"
    "                             TYPE is dword, sz, expand_sz or binary\n"
    "  delete KEY [NAME]          delete the value NAME, or without NAME the key\n"
    "                             with its values and every key below it\n"
    "  list KEY                   list the subkeys of KEY (each ending in '\\'), then\n"
    "                             its values as NAME, TYPE and DATA separated by tabs\n"
    "\n"
    "Options:\n"
    "  --user      the current user's hive (the default): $ZVPDF_USER_HIVE, else\n"
    "              $XDG_CONFIG_HOME/zarvena/user.db, else ~/.config/zarvena/user.db\n"
    "  --machine   the machine hive: $ZVPDF_MACHINE_HIVE, else /etc/zarvena/machine.db\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "KEY is a path with '\\' separators, such as 'Software\\Zarvena\\PDF'; keys and\n"
    "names are case-sensitive. dword DATA is a decimal number or a hexadecimal one\n"
    "starting with 0x; binary DATA is hexadecimal digits, two per byte. Texts are\n"
    "UTF-8.\n"
    "\n"
    "Exit status: 0 done, 1 the operation failed, 2 bad command line.\n";

// Accepts exactly these four lowercase names. Any other name gives nullopt, which run reports as a
// usage error.
std::optional<std::uint32_t> typeFromName(const std::string& name) {
    if (name == "dword") return type::kDword;
    if (name == "sz") return type::kString;
    if (name == "expand_sz") return type::kExpandString;
    if (name == "binary") return type::kBinary;
    return std::nullopt;
}

// Types outside the four known ones are still printed, as "type" followed by the number; for
// example 7 gives "type7". This lets list show any value the hive holds.
std::string typeName(std::uint32_t valueType) {
    switch (valueType) {
        case type::kDword:
            return "dword";
        case type::kString:
            return "sz";
        case type::kExpandString:
            return "expand_sz";
        case type::kBinary:
            return "binary";
        default:
            return "type" + std::to_string(valueType);
    }
}

// Parses into 64 bits so that a number too large for 32 bits is rejected rather than wrapped. For
// example, "0x1F" is read in base 16 from "1F" and gives 31. "0x" alone leaves no digits and
// fails. "12a" fails because from_chars stops before the end. "4294967296" fails the 0xFFFFFFFF
// bound.
std::optional<std::uint32_t> parseDword(const std::string& text) {
    std::string_view digits = text;
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size() || value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// A DWORD whose bytes dwordOf cannot read as a number is shown as lowercase hex of its raw bytes,
// like every type other than text.
std::string dataText(const Value& value) {
    switch (value.type) {
        case type::kString:
        case type::kExpandString:
            return Zarvena::text::utf16ToUtf8(textOf(value.data));
        case type::kDword:
            if (const auto number = dwordOf(value.data)) return std::to_string(*number);
            return zv::toHex(value.data, zv::HexCase::Lower);
        default:
            return zv::toHex(value.data, zv::HexCase::Lower);
    }
}

// A short label placed before the error's own message. Codes not listed here, such as
// kInvalidParameter, get the generic text.
const char* describe(std::uint32_t code) {
    switch (code) {
        case error::kFileNotFound:
            return "not found";
        case error::kPathNotFound:
            return "folder not found";
        case error::kAccessDenied:
            return "access denied";
        case error::kBadPathname:
            return "invalid key path";
        case error::kBusy:
            return "the hive is busy";
        case error::kBadDb:
            return "damaged settings hive";
        case error::kDiskFull:
            return "disk full";
        default:
            return "registry error";
    }
}

}  // namespace

const char* RegTool::usage() { return kUsage; }

// Returns kExitUsage so that callers can return its result directly.
int RegTool::usageError(const std::string& message) {
    err_ << "zvreg: " << message << "\nTry 'zvreg --help'.\n";
    return kExitUsage;
}

int RegTool::run(const std::vector<std::string>& args) {
    HiveId hiveId = HiveId::CurrentUser;
    std::optional<std::string> hiveOption;
    std::size_t next = 0;
    // Every argument starting with '-' before the command is taken as an option, so a lone "-" is
    // an unknown option. "--" ends the options and the argument after it is the command.
    for (; next < args.size() && args[next].starts_with("-"); ++next) {
        const std::string& option = args[next];
        if (option == "--help" || option == "-h") {
            out_ << kUsage;
            return kExitOk;
        }
        if (option == "--version") {
            zv::printVersion(out_, "zvreg");
            return kExitOk;
        }
        if (option == "--") {
            ++next;
            break;
        }
        if (option != "--machine" && option != "--user") return usageError("unknown option " + option);
        // Repeating the same hive option is allowed; giving both options is refused.
        if (hiveOption && *hiveOption != option) return usageError("--machine and --user exclude each other");
        hiveOption = option;
        hiveId = option == "--machine" ? HiveId::LocalMachine : HiveId::CurrentUser;
    }
    if (next == args.size()) return usageError("no command given");

    const std::string& command = args[next];
    std::vector<std::u16string> operands;
    for (std::size_t i = next + 1; i < args.size(); ++i) {
        // Numbers operands from 1 after the command in the message. For example, an invalid third
        // argument after "set" is reported as "argument 3 of set".
        auto text = Zarvena::text::utf8ToUtf16Strict(args[i]);
        if (!text) return usageError("argument " + std::to_string(i - next) + " of " + command + " is not valid UTF-8");
        operands.push_back(std::move(*text));
    }

    // On a bad operand count it writes the usage message itself; the caller only has to return
    // kExitUsage.
    auto expect = [&](std::size_t low, std::size_t high, const char* form) -> bool {
        if (operands.size() >= low && operands.size() <= high) return true;
        usageError(std::string("usage: zvreg [--machine|--user] ") + form);
        return false;
    };

    try {
        if (command == "get") {
            if (!expect(2, 2, "get KEY NAME")) return kExitUsage;
            const Hive hive = Hive::open(hiveId, Access::Read);
            out_ << dataText(hive.value(operands[0], operands[1])) << '\n';
            return kExitOk;
        }
        if (command == "set") {
            if (!expect(4, 4, "set KEY NAME TYPE DATA")) return kExitUsage;
            // TYPE and DATA are taken from the raw UTF-8 arguments at next+3 and next+4, since
            // next is the index of the command. The UTF-16 operand is used only for text data.
            const std::string& typeArg = args[next + 3];
            const std::string& dataArg = args[next + 4];
            const auto valueType = typeFromName(typeArg);
            if (!valueType) return usageError("unknown type '" + typeArg + "' (dword, sz, expand_sz or binary)");
            std::vector<std::uint8_t> data;
            if (*valueType == type::kDword) {
                const auto number = parseDword(dataArg);
                if (!number) return usageError("'" + dataArg + "' is not a 32-bit unsigned number");
                data = dwordData(*number);
            } else if (*valueType == type::kBinary) {
                auto bytes = zv::fromHex(dataArg);
                if (!bytes) return usageError("'" + dataArg + "' is not hexadecimal bytes");
                data = std::move(*bytes);
            } else {
                data = textData(operands[3]);
            }
            // DATA has already been checked here, so a bad command line never reaches the write
            // open, which would create a missing hive file and its folder.
            Hive hive = Hive::open(hiveId, Access::Write);
            hive.setValue(operands[0], operands[1], *valueType, data);
            return kExitOk;
        }
        if (command == "delete") {
            if (!expect(1, 2, "delete KEY [NAME]")) return kExitUsage;
            Hive hive = Hive::open(hiveId, Access::Write);
            // With NAME, only that value is deleted. Without NAME, the key and everything below it
            // are deleted; for the root this fails and is reported with the generic label.
            if (operands.size() == 2)
                hive.deleteValue(operands[0], operands[1]);
            else
                hive.deleteKey(operands[0]);
            return kExitOk;
        }
        if (command == "list") {
            if (!expect(1, 1, "list KEY")) return kExitUsage;
            // subkeys and values are separate calls, each one transaction, so a write by another
            // process can fall between them.
            const Hive hive = Hive::open(hiveId, Access::Read);
            const auto subkeys = hive.subkeys(operands[0]);
            const auto values = hive.values(operands[0]);
            // The trailing '\' tells subkeys apart from value lines, which always contain tabs.
            for (const auto& subkey : subkeys) out_ << Zarvena::text::utf16ToUtf8(subkey) << "\\\n";
            for (const auto& value : values)
                out_ << Zarvena::text::utf16ToUtf8(value.name) << '\t' << typeName(value.type) << '\t'
                     << dataText(value) << '\n';
            return kExitOk;
        }
    } catch (const RegistryError& failure) {
        err_ << "zvreg: " << describe(failure.code()) << ": " << failure.what() << '\n';
        return kExitFailed;
    }
    // An unknown command is reported only after its operands passed the UTF-8 check, so an invalid
    // operand is reported first.
    return usageError("unknown command '" + command + "'");
}

}  // namespace zv::registry
