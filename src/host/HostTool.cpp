/*
 * Runs the zvpdfhost command line. It splits the arguments into a command, a FILE, an optional
 * show FIELD and an option map, turns the common options into HostOptions, builds one Host and
 * loads its plug-ins, then dispatches. sign-ui and show work on a document the Host opens, through
 * FieldSigner and SignatureDisplay. sign and validate open the file through AutomationDocument:
 * sign calls the ZVSign script function, and validate first runs SignatureValidator itself, then
 * calls ZVVerify when requirements were given. Every outcome maps to status 0, 1 or 2, and any
 * exception left over becomes status 2.
 */
#include "host/HostTool.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>

#include "contracts/CadesForm.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "host/TemplatesTool.h"
#include "host/automation/AutomationDocument.h"
#include "host/document/FieldSigner.h"
#include "host/document/PdfDocument.h"
#include "host/validation/SignatureDisplay.h"
#include "host/validation/SignatureValidator.h"
#include "zvlib/Hex.h"
#include "zvlib/ProductVersion.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

// Printed alone on standard error for wrong usage, and before kHelp for --help.
const char* kUsage =
    "usage: zvpdfhost sign FILE (--cert CERT.cer | --cert-hex HEX) [--pin PIN] [--reason TEXT]\n"
    "                 [--location TEXT] [--contact TEXT] [--tsp URL] [--cades 1|5|93]\n"
    "                 [--appearance JSON] [--certify 1|2|3] [--lock]\n"
    "       zvpdfhost validate FILE [--require-cert CERT.cer] [--require-t] [--require-xlong]\n"
    "                 [--require-certified]\n"
    "       zvpdfhost sign-ui FILE [--page N] [--rect LEFT,TOP,RIGHT,BOTTOM] [--field NAME]\n"
    "       zvpdfhost show FILE [FIELD]\n"
    "       zvpdfhost templates [--preview NAME --out FILE.png [--width W] [--height H]]\n"
    "       zvpdfhost --help | --version\n"
    "       common options: [--plugins DIR] [--product NAME] [--major N] [--track N] [--protected]\n"
    "                       [--language en|ru] [--window ID]\n";

// --help: the usage, what the options mean, the environment, the statuses.
const char* kHelp =
    "\n"
    "Signs or validates one PDF document through the signature plug-in, or shows the\n"
    "plug-in's dialogs for it.\n"
    "\n"
    "  sign         signs FILE in place with the certificate CERT.cer (DER) or HEX\n"
    "  validate     validates every signature of FILE against the requirements\n"
    "  sign-ui      signs FILE with the plug-in's dialog choosing the certificate;\n"
    "               page from 1, rectangle in points, no rectangle: invisible\n"
    "  show         the status and properties dialogs of FIELD (else the first\n"
    "               signed field)\n"
    "  templates    lists the stamp templates (name, folder, description): the\n"
    "               user's $XDG_DATA_HOME/zarvena/templates (else\n"
    "               ~/.local/share/zarvena/templates), then the installed ones;\n"
    "               --preview NAME --out FILE.png renders one for a field of W x H\n"
    "               points (default 230 x 110) with sample values, by pdftoppm\n"
    "  --plugins DIR     the plug-in folder (else $ZVPDF_PLUGIN_DIR, else plug_ins\n"
    "                    beside libzvpdfhost.so)\n"
    "  --product, --major, --track  the host's product name, major version, track\n"
    "  --protected       run the plug-in as in protected mode, through its broker\n"
    "  --language en|ru  the host's own messages (English by default)\n"
    "  --window ID       the X11 window owning the dialogs (default $WINDOWID)\n"
    "  --help, --version  this text; the version\n"
    "\n"
    "Environment: ZVPDF_PLUGIN_DIR, WINDOWID; the plug-in reads ZVPDF_INSTALL_DIR,\n"
    "ZVPDF_MACHINE_HIVE, ZVPDF_USER_HIVE, ZVPDF_STORE, ZVPDF_TSP_USER,\n"
    "ZVPDF_TSP_PASSWORD and ZVPDF_NETWORK_TIMEOUT.\n"
    "\n"
    "Exit status: 0 done (signed; every signature valid and the requirements met;\n"
    "the dialogs shown), 1 refused, cancelled or invalid, 2 wrong usage or an\n"
    "unreadable document.\n";

// Commands that need a FILE; templates, --help and --version are handled before this set is
// consulted.
const std::set<std::string> kCommands = {"sign", "validate", "sign-ui", "show"};

// Options that take no value: they are stored as "1", so a non-empty option() means the flag was
// given.
const std::set<std::string> kFlags = {"--lock", "--protected", "--require-t", "--require-xlong", "--require-certified"};

std::u16string wide(const std::string& s) { return Zarvena::text::utf8ToUtf16(s); }
std::string narrow(const std::u16string& s) { return Zarvena::text::utf16ToUtf8(s); }

// Reads the whole file as binary and answers it as hex, the form passed on to ZVSign and ZVVerify.
// An unreadable path throws HostError, which the outer catch of runHostTool turns into status 2.
std::string hexOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError(2, path + ": cannot be read");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return zv::toHex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The whole text must be an int: "12" gives 12, while "12x" stops after two characters and is
// refused. Empty, non-numeric and out-of-range text are refused too, with a HostError that names
// the option.
int number(const std::string& text, const std::string& option) {
    try {
        std::size_t used = 0;
        const int v = std::stoi(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {}
    throw HostError(87, option + " needs a number");
}

// "LEFT,TOP,RIGHT,BOTTOM" in points.
std::array<double, 4> rectangle(const std::string& text) {
    // There are four parts. The first three end at the next comma and the last runs to the end of
    // the text, so "10,20,300,400" gives 10, 20, 300 and 400. "1,2,3,4,5" leaves "4,5" as the last
    // part, which stod stops short of and so refuses.
    std::array<double, 4> r{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const std::size_t comma = i + 1 < r.size() ? text.find(',', at) : text.size();
        if (comma == std::string::npos) throw HostError(87, "--rect needs LEFT,TOP,RIGHT,BOTTOM");
        const std::string part = text.substr(at, comma - at);
        try {
            std::size_t used = 0;
            r[i] = std::stod(part, &used);
            // Trailing text and non-finite values such as inf or nan are refused alongside stod's
            // own failures, all with the same message.
            if (used != part.size() || !std::isfinite(r[i])) throw std::invalid_argument(part);
        } catch (const std::exception&) {
            throw HostError(87, "--rect needs LEFT,TOP,RIGHT,BOTTOM");
        }
        // Skips the comma; after the last part, at passes the end but is not used again.
        at = comma + 1;
    }
    return r;
}

// The window the dialogs belong to: --window, else the terminal's own.
std::uintptr_t windowId(const std::string& option) {
    // An empty option falls back to $WINDOWID; with neither, 0 is answered.
    std::string text = option;
    if (text.empty()) {
        const char* terminal = std::getenv("WINDOWID");
        if (terminal == nullptr) return 0;
        text = terminal;
    }
    try {
        std::size_t used = 0;
        // Base 0 lets stoull accept decimal, 0x-prefixed hexadecimal and 0-prefixed octal ids
        // alike.
        const unsigned long long id = std::stoull(text, &used, 0);
        if (used == text.size()) return static_cast<std::uintptr_t>(id);
    } catch (const std::exception&) {}
    // An unparsable $WINDOWID quietly gives 0, but an unparsable --window is a usage error.
    if (option.empty()) return 0;
    throw HostError(87, "--window needs a window id");
}

// Prints the field and its filter ("?" when the dictionary had none). An unhandled signature gets
// only the reason it was not validated. A handled one gets the verdict with signer, CAdES type,
// later changes and certification, then the handler's status and error texts indented beneath.
void printValidation(std::ostream& out, const ValidationOutcome& o) {
    out << o.fieldName << " (" << (o.filter.empty() ? "?" : o.filter) << "): ";
    if (!o.handled) {
        out << "not validated: " << o.problem << "\n";
        return;
    }
    out << (o.valid() ? "valid" : "NOT valid") << ", signer " << narrow(o.signerName) << ", CAdES type " << o.cadesType
        << (o.modified ? ", document changed afterwards" : "") << (o.certifying ? ", certifying" : "") << "\n";
    if (!o.statusText.empty()) out << "  " << narrow(o.statusText) << "\n";
    if (!o.errorMessage.empty()) out << "  " << narrow(o.errorMessage) << "\n";
}

}  // namespace

int runHostTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // --help and --version are recognised only as the sole argument.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kUsage << kHelp;
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        zv::printVersion(out, "zvpdfhost");
        return 0;
    }
    // templates needs no FILE, so it is handed its own argument list before the FILE check.
    if (!arguments.empty() && arguments[0] == "templates")
        return runTemplatesCommand(std::vector<std::string>(arguments.begin() + 1, arguments.end()), out, err);
    // Anything else needs a known command followed by FILE, else the usage goes to err with status
    // 2.
    if (arguments.size() < 2 || kCommands.count(arguments[0]) == 0) {
        err << kUsage;
        return 2;
    }
    const std::string command = arguments[0];
    const std::string file = arguments[1];
    std::map<std::string, std::string> options;
    std::size_t first = 2;
    std::string field;
    // Only show has a positional after FILE: a third argument not starting with "--" is the FIELD,
    // and option parsing starts after it.
    if (command == "show" && arguments.size() > 2 && arguments[2].rfind("--", 0) != 0) field = arguments[first++];
    for (std::size_t i = first; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (kFlags.count(a)) {
            options[a] = "1";
        } else if (a.rfind("--", 0) == 0 && i + 1 < arguments.size()) {
            options[a] = arguments[++i];
        } else {
            err << "zvpdfhost: unexpected argument " << a << "\n" << kUsage;
            return 2;
        }
    }
    // Absent options read as empty, so an option given an empty value behaves as if it were not
    // given.
    auto option = [&](const std::string& name) -> std::string {
        auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    };

    try {
        HostOptions hostOptions;
        hostOptions.echoAlerts = true;
        if (!option("--plugins").empty()) hostOptions.pluginFolder = option("--plugins");
        if (!option("--product").empty()) hostOptions.product = option("--product");
        if (!option("--major").empty())
            hostOptions.majorVersion = static_cast<std::int16_t>(number(option("--major"), "--major"));
        if (!option("--track").empty()) hostOptions.track = number(option("--track"), "--track");
        hostOptions.protectedMode = !option("--protected").empty();
        const std::string language = option("--language");
        if (language == "ru") {
            hostOptions.language = HostLanguage::Russian;
        } else if (!language.empty() && language != "en") {
            err << "zvpdfhost: --language takes en or ru\n" << kUsage;
            return 2;
        }
        hostOptions.window = windowId(option("--window"));
        Host host(hostOptions);
        host.loadPlugins();
        // Plug-ins that fail are reported on err, but they do not stop the command.
        for (const PluginStatus& p : host.plugins())
            if (!p.failure.empty()) err << "zvpdfhost: plug-in " << p.path.string() << ": " << p.failure << "\n";

        if (command == "sign-ui") {
            PdfDocument& document = *host.openDocument(file);
            FieldRequest request;
            request.interactive = true;
            // --page counts from 1 and pageIndex from 0, so --page 3 gives 2.
            if (!option("--page").empty()) request.pageIndex = number(option("--page"), "--page") - 1;
            if (!option("--rect").empty()) request.rect = rectangle(option("--rect"));
            request.fieldName = option("--field");
            FieldOutcome outcome;
            try {
                // handler() with no name picks the first registered handler.
                outcome = FieldSigner(host, host.handler()).sign(document, request);
            } catch (const HostError& e) {
                // Refused by the host (a page out of range, a field in use), as the sign command reports it.
                err << "zvpdfhost: " << file << ": not signed: " << e.what() << "\n";
                // A HostError from signing is a refusal, status 1; other exceptions reach the
                // outer catch and give status 2.
                return 1;
            }
            if (outcome.signedOk) {
                out << file << ": signed\n";
                return 0;
            }
            // The user changed their mind: not an error.
            if (outcome.cancelled) {
                // A cancel is reported on standard output, yet still gives status 1, as the exit
                // statuses count it with refusals.
                out << file << ": cancelled, not signed\n";
                return 1;
            }
            err << "zvpdfhost: " << file << ": not signed" << (outcome.message.empty() ? "" : ": ")
                << narrow(outcome.message) << "\n";
            return 1;
        }
        if (command == "show") {
            const DisplayOutcome shown = SignatureDisplay(host).show(*host.openDocument(file), field);
            // The validation is printed only when the display ran one; a non-empty problem makes
            // the status 1 even after the dialogs were shown.
            if (shown.validations > 0) printValidation(out, shown.validation);
            if (!shown.signedVersion.empty()) out << "signed version: " << shown.signedVersion.string() << "\n";
            if (shown.problem.empty()) return 0;
            err << "zvpdfhost: " << file << (shown.fieldName.empty() ? "" : ": " + shown.fieldName) << ": "
                << shown.problem << "\n";
            return 1;
        }

        AutomationDocument document(host);
        // Open answers -1 when the document opened. Any other answer is reported through lastError
        // with status 2, the unreadable-document status.
        if (document.Open(file) != -1) {
            err << "zvpdfhost: " << document.lastError() << "\n";
            return 2;
        }
        ScriptObject* script = document.GetJSObject();

        if (command == "sign") {
            std::string certificate = option("--cert-hex");
            // --cert is read after --cert-hex, so a given file wins over hex given too.
            if (!option("--cert").empty()) certificate = hexOfFile(option("--cert"));
            if (certificate.empty()) {
                err << "zvpdfhost: sign needs --cert or --cert-hex\n" << kUsage;
                return 2;
            }
            // This is the permission mode as ZVSign reads it: 0 by default, 1 for --lock, and
            // --certify N sent as N + 1, so --certify 2 becomes 3. --certify wins over --lock.
            ScriptArgument mode = std::int32_t{0};
            if (!option("--certify").empty())
                mode = std::int32_t{number(option("--certify"), "--certify") + 1};
            else if (!option("--lock").empty())
                mode = std::int32_t{1};
            // Left nullopt when not given, so ZVSign reads a null description and skips parsing
            // one; the other texts go as empty strings.
            std::optional<std::u16string> appearance;
            if (!option("--appearance").empty()) appearance = wide(option("--appearance"));
            // Without --cades, CadesFormBes is sent; a given number is cast to unsigned and sent
            // as is.
            const std::uint32_t cades = option("--cades").empty()
                                            ? std::uint32_t{CadesFormBes}
                                            : static_cast<std::uint32_t>(number(option("--cades"), "--cades"));
            // The eleven positions match what ZVSign reads: certificate, PIN, mode, reason,
            // location, contact, TSP address, two booleans sent as false, appearance description
            // and CAdES type.
            const ScriptValue result = script->call(
                "ZVSign",
                {std::optional<std::u16string>(wide(certificate)), std::optional<std::u16string>(wide(option("--pin"))),
                 mode, std::optional<std::u16string>(wide(option("--reason"))),
                 std::optional<std::u16string>(wide(option("--location"))),
                 std::optional<std::u16string>(wide(option("--contact"))),
                 std::optional<std::u16string>(wide(option("--tsp"))), false, false, appearance, cades});
            // Only a Boolean true means signed; a Text answer carries the reason, which is
            // appended to the err line.
            if (result.kind == ScriptValue::Kind::Boolean && result.boolean) {
                out << file << ": signed\n";
                return 0;
            }
            err << "zvpdfhost: " << file << ": not signed"
                << (result.kind == ScriptValue::Kind::Text ? ": " + narrow(result.text) : std::string()) << "\n";
            return 1;
        }

        // For validate, a document with no signatures counts as not valid, so it gives status 1.
        bool allValid = true;
        const auto outcomes = SignatureValidator(host).validateAll(*document.document());
        if (outcomes.empty()) {
            out << file << ": no signatures\n";
            allValid = false;
        }
        for (const ValidationOutcome& o : outcomes) {
            printValidation(out, o);
            // Every signature must have been handled and be valid for status 0.
            allValid = allValid && o.handled && o.valid();
        }
        const bool requirements = !option("--require-cert").empty() || !option("--require-t").empty() ||
                                  !option("--require-xlong").empty() || !option("--require-certified").empty();
        // Without requirements, the status comes from the host's own validation alone. With any
        // requirement, it comes from ZVVerify alone, whatever allValid says.
        if (!requirements) return allValid ? 0 : 1;
        const std::string certificate =
            option("--require-cert").empty() ? std::string() : hexOfFile(option("--require-cert"));
        // The arguments go in ZVVerify's order: --require-xlong, --require-certified, the required
        // certificate's hex (empty when none), false, then --require-t.
        const ScriptValue result = script->call(
            "ZVVerify", {!option("--require-xlong").empty(), !option("--require-certified").empty(),
                         std::optional<std::u16string>(wide(certificate)), false, !option("--require-t").empty()});
        if (result.kind == ScriptValue::Kind::Boolean && result.boolean) {
            out << file << ": requirements met\n";
            return 0;
        }
        err << "zvpdfhost: " << file << ": requirements not met"
            << (result.kind == ScriptValue::Kind::Text ? ": " + narrow(result.text) : std::string()) << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "zvpdfhost: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace zv::host
