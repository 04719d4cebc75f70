/*
 * Runs zvpdfutil from its argument list. It takes ZVPDF_PIN out of the environment first, splits
 * the leading global options from the command word, and answers help, version and usage errors
 * before checking that the host is installed. It then runs the command inside an AutomationHost
 * and turns every exception into a message and a result code. Finally it prints the optional
 * error-code and times lines.
 */
#include "util/UtilProgram.h"

#include <string.h>

#include <cstdio>
#include <memory>
#include <new>

#include "batch/AutomationHost.h"
#include "batch/BatchError.h"
#include "batch/HostDetection.h"
#include "util/Console.h"
#include "util/CoreDumps.h"
#include "util/EnvironmentSecret.h"
#include "util/GlobalOptions.h"
#include "util/HostMissing.h"
#include "util/ProcessTimes.h"
#include "util/SignCommand.h"
#include "util/VerifyCommand.h"
#include "zvlib/SystemErrorText.h"
#include "zvlib/TextCodec.h"

namespace zv::util {
namespace {

// Each command has a full word and a one-letter alias. Any other word gives null, which run()
// reports as an unrecognized command.
std::unique_ptr<Command> commandFor(const std::string& word) {
    if (word == "sign" || word == "s") return std::make_unique<SignCommand>();
    if (word == "verify" || word == "v") return std::make_unique<VerifyCommand>();
    return nullptr;
}

// "%8X" pads with spaces to eight hexadecimal digits, so code 0x1F gives "      1F" and the
// message reads "0x      1F".
std::string hex8(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%8X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

std::uint32_t UtilProgram::run(const std::vector<std::string>& arguments) {
    // First of all, so that the PIN does not stay in /proc/PID/environ for
    // the run, whatever the command.
    std::string environmentPin;
    const bool pinInEnvironment = takeEnvironmentSecret(kPinVariable, environmentPin);
    // The destructor overwrites the PIN on every return path. Because command is declared later,
    // it is destroyed earlier, so SignCommand wipes its own copy first.
    struct Wipe {
        std::string& secret;
        ~Wipe() { ::explicit_bzero(secret.data(), secret.size()); }
    } wipe{environmentPin};
    // A secret in memory: no core file may carry it away.
    if (pinInEnvironment) disableCoreDumps();
    std::ostream& out = console_.out();
    std::ostream& err = console_.err();
    // Global options: the leading arguments that begin with "-"; the first
    // other one is the command word.
    std::vector<std::string> globals, commandWords;
    std::size_t i = 0;
    while (i < arguments.size() && !arguments[i].empty() && arguments[i][0] == '-') globals.push_back(arguments[i++]);
    commandWords.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());

    GlobalOptions global;
    if (!global.parse(globals, err)) {
        err << "Run zvpdfutil --help to see the list of options and commands\n";
        return 1;
    }
    if (global.help()) {
        global.printHelp(out);
        return 0;
    }
    if (global.version()) {
        global.printVersion(out);
        return 0;
    }
    if (commandWords.empty()) {
        err << "zvpdfutil: no command specified\n"
            << "Run zvpdfutil --help to see the list of options and commands\n"
            << "or run zvpdfwizard to select options manually\n";
        return 1;
    }
    std::unique_ptr<Command> command = commandFor(commandWords[0]);
    if (!command) {
        err << "zvpdfutil: unrecognized command `" << commandWords[0] << "'\n"
            << "Run zvpdfutil --help to see the list of options and commands\n";
        return 1;
    }
    // Only the sign command receives the PIN, and it gets its own copy of the string.
    if (auto* sign = dynamic_cast<SignCommand*>(command.get()); sign != nullptr && pinInEnvironment)
        sign->setEnvironmentPin(environmentPin);
    if (!command->parse(std::vector<std::string>(commandWords.begin() + 1, commandWords.end()), err)) return 1;
    if (command->helpWanted()) {
        command->printHelp(out);
        return 0;
    }
    if (command->versionWanted()) {
        command->printVersion(out);
        return 0;
    }
    // Bad values and warnings are handled before the host check, so they need no installed host.
    if (!command->checkValues(err)) return 1;
    command->warnAboutOptions(err);
    // Only a run needs the host: help, version and a wrong command line are
    // answered without it.
    if (!batch::IsHostInstalled()) {
        err << hostMissingMessage(batch::hostSearch());
        return 1;
    }

    ProcessTimes times;
    if (global.time()) times.start();
    std::uint32_t result = 1;
    {
        batch::AutomationHost host;
        CommandContext context{console_, host};
        try {
            result = command->run(context);
        } catch (const batch::BatchError& e) {
            err << "Exception: 0x" << hex8(e.code()) << " "
                << Zarvena::text::utf16ToUtf8(Zarvena::systemErrorText(e.code()));
            if (!e.subject().empty()) err << " " << e.subject();
            err << "\n";
            // A BatchError's code becomes the program's result; every other exception gives 1.
            result = e.code();
        } catch (const std::bad_alloc&) {
            err << "Unknown Exception\n";
            result = 1;
        } catch (const std::exception& e) {
            err << "Exception: " << e.what() << "\n";
            result = 1;
        } catch (...) {
            // A log that cannot be written, or anything without a text.
            err << "Unknown Exception\n";
            result = 1;
        }
    }
    out.flush();
    if (global.errorCode()) err << "[Error: 0x" << hex8(result) << "]\n";
    if (global.time()) times.report(err);
    return result;
}

}  // namespace zv::util
