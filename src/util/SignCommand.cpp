/*
 * Implements the sign command on top of the Command base, which parses the option table and
 * short-option string built here. run() turns the parsed options into batch settings in a fixed
 * order: folders made, documents counted, certificate read and checked for its validity period,
 * PIN found, CAdES form, stamp and PDF fields set. It then may start a second process, drives the
 * batch engine, flushes the host's pending saves and turns any failure code into a BatchError. A
 * PIN handed over by the program is kept in environmentPin_ and overwritten before it is replaced
 * and when the command is destroyed.
 */
#include "util/SignCommand.h"

#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "batch/AutomationHost.h"
#include "batch/BatchEngine.h"
#include "batch/BatchError.h"
#include "batch/ConsoleObserver.h"
#include "batch/InterruptSignals.h"
#include "batch/ProcessWorker.h"
#include "contracts/CadesForm.h"
#include "util/CertificateFileDecoder.h"
#include "util/Console.h"
#include "util/CoreDumps.h"
#include "util/EnvironmentSecret.h"
#include "util/FolderCreation.h"
#include "util/LogoCheck.h"
#include "util/SignerChecks.h"
#include "zvlib/TerminalPin.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::util {
namespace {

using Kind = OptionSpec::Kind;

// Each entry gives the long name, the short letter (0 for none), the kind, the default, the
// allowed choices and then the help line. The sixth field is true only for --in-dir, --out-dir and
// --certificate. The seventh holds "appearance" for the stamp options. The last field, when not
// empty, is a heading text such as "\nFolders Control:".
std::vector<OptionSpec> signOptions() {
    // clang-format off
    return {
        {"help", 'h', Kind::Flag, "", {}, false, "", "  -h, --help                  Print help and exit", ""},
        {"version", 'V', Kind::Flag, "", {}, false, "", "  -V, --version               Print version and exit", ""},
        {"in-dir", 'i', Kind::String, "", {}, true, "", "  -i, --in-dir=PATH           Input folder",
         "\nFolders Control:"},
        {"out-dir", 'o', Kind::String, "", {}, true, "", "  -o, --out-dir=PATH          Output folder", ""},
        {"report-dir", 'r', Kind::String, "", {}, false, "", "  -r, --report-dir=PATH       Report folder  (default=`')",
         ""},
        {"err-dir", 'e', Kind::String, "", {}, false, "", "  -e, --err-dir=PATH          Error folder  (default=`')", ""},
        {"certificate", 'c', Kind::String, "", {}, true, "", "  -c, --certificate=FILE      Certificate for signing",
         "\nSignature Control:"},
        {"pin", 'p', Kind::String, "", {}, false, "", "  -p, --pin=PINCODE           PIN-code for a private key", ""},
        {"cades", 'C', Kind::Flag, "", {}, false, "",
         "  -C, --cades                 Create CAdES signature  (default=off)", ""},
        {"cades-format", 'F', Kind::Choice, "xlt1", {"t", "xlt1"}, false, "",
         "  -F, --cades-format=FLAG     CAdES signature format  (possible values=\"t\", \n"
         "                                \"xlt1\" default=`xlt1')",
         ""},
        {"appearance", 'A', Kind::Choice, "no", {"no", "law", "template"}, false, "",
         "  -A, --appearance=FLAG       Appearance type  (possible values=\"no\", \n"
         "                                \"law\", \"template\" default=`no')",
         ""},
        {"page", 0, Kind::Integer, "1", {}, false, "appearance", "      --page=FLAG             Page number  (default=`1')",
         ""},
        {"X", 0, Kind::Integer, "100", {}, false, "appearance",
         "      --X=INT                 Appearance left bottom X coordinate  \n"
         "                                (default=`100')",
         ""},
        {"Y", 0, Kind::Integer, "100", {}, false, "appearance",
         "      --Y=INT                 Appearance left bottom Y coordinate  \n"
         "                                (default=`100')",
         ""},
        {"width", 0, Kind::Integer, "200", {}, false, "appearance",
         "      --width=INT             Appearance width  (default=`200')", ""},
        {"height", 0, Kind::Integer, "100", {}, false, "appearance",
         "      --height=INT            Appearance height  (default=`100')", ""},
        {"template-name", 0, Kind::String, "", {}, false, "appearance",
         "      --template-name=STRING  Name of the predefined appearance template  \n"
         "                                (default=`')",
         ""},
        {"logo", 0, Kind::String, "", {}, false, "appearance",
         "      --logo=STRING           Path to the file with logo (only for signature \n"
         "                                with type 'law')  (default=`')",
         ""},
        {"url", 'u', Kind::String, "", {}, false, "", "  -u, --url=URL               URL of TSA host  (default=`')",
         "\nTSA Control:"},
        {"sign-reason", 'R', Kind::String, "", {}, false, "",
         "  -R, --sign-reason=STRING    Reason for signing  (default=`')", "\nPDF Control:"},
        {"location-info", 'L', Kind::String, "", {}, false, "",
         "  -L, --location-info=STRING  Location information  (default=`')", ""},
        {"contact-info", 'I', Kind::String, "", {}, false, "",
         "  -I, --contact-info=STRING   Contact information  (default=`')", ""},
        {"lock", 0, Kind::Flag, "", {}, false, "",
         "      --lock                  Lock document after signing  (default=off)", ""},
        {"certify", 0, Kind::Flag, "", {}, false, "",
         "      --certify               Create certified signature  (default=off)", ""},
        {"perm", 'P', Kind::Choice, "no", {"no", "fillforms", "comments"}, false, "",
         "  -P, --perm=FLAG             Permitted changes after certified signature  \n"
         "                                (possible values=\"no\", \"fillforms\", \n"
         "                                \"comments\" default=`no')",
         ""},
        {"skip-errors", 'E', Kind::Flag, "", {}, false, "",
         "  -E, --skip-errors           Do not exit on errors  (default=off)", ""},
        {"overwrite-files", 'w', Kind::Flag, "", {}, false, "",
         "  -w, --overwrite-files       Overwrite files in out-dir and err-dir  \n"
         "                                (default=off)",
         ""},
    };
    // clang-format on
}

// The batch settings carry UTF-16 text, while the options arrive as UTF-8.
std::u16string wide(const std::string& text) { return Zarvena::text::utf8ToUtf16(text); }

constexpr const char* kPinOnCommandLine =
    "zvpdfutil: warning: a PIN given with --pin can be read by other users of this computer in the process "
    "list; set ZVPDF_PIN or type the PIN when asked instead.\n";
constexpr const char* kPinQuestion = "PIN-код ключа подписи: ";

constexpr const char* kSignNotes =
    "-F and -u take effect only with -C.\n"
    "The PIN: --pin, else the environment variable ZVPDF_PIN, else asked on the\n"
    "terminal when the key needs one.\n";

// For example "-u (--url)" gives "zvpdfutil: warning: -u (--url) takes effect only with -C
// (--cades); ignored.".
std::string withoutCadesWarning(const char* option) {
    return std::string("zvpdfutil: warning: ") + option + " takes effect only with -C (--cades); ignored.\n";
}

}  // namespace

// The short-option string follows the getopt convention: a letter followed by ':' takes a value,
// so -C and -E are flags and -F and -u need an argument; its letters match the short letters of
// the table.
SignCommand::SignCommand()
    : Command("zvpdfutil sign", "Usage: zvpdfutil sign [OPTIONS]...", "hVi:o:r:e:c:p:CF:A:u:R:L:I:P:Ew", signOptions(),
              kSignNotes) {}

void SignCommand::warnAboutOptions(std::ostream& err) const {
    // Without -C no time stamp is asked for: the format and the service go unused.
    if (options().flag("cades")) return;
    // given() counts how often the option appeared on the command line, so a default value alone
    // raises no warning.
    if (options().given("cades-format") > 0) err << withoutCadesWarning("-F (--cades-format)");
    if (options().given("url") > 0) err << withoutCadesWarning("-u (--url)");
}

// Without a stamp ("no") the sizes and page are never read, so nothing is checked. Every check
// runs before returning, so --width=0 --page=0 prints two messages and gives false.
bool SignCommand::checkValues(std::ostream& err) const {
    const std::string& appearance = options().text("appearance");
    if (appearance != "law" && appearance != "template") return true;
    bool ok = true;
    for (const char* size : {"width", "height"}) {
        const std::int32_t value = options().number(size);
        // A value of 0 counts as wrong, as does any negative value.
        if (value > 0) continue;
        err << "zvpdfutil sign: `--" << size << "' must be a positive number of points, not " << value << "\n";
        ok = false;
    }
    if (options().number("page") < 1) {
        err << "zvpdfutil sign: `--page' counts pages from 1, not " << options().number("page") << "\n";
        ok = false;
    }
    return ok;
}

// The held PIN is overwritten before the string's memory is released.
SignCommand::~SignCommand() { wipe(environmentPin_); }

// The old value is overwritten before the move. hasEnvironmentPin_ becomes true even for an empty
// PIN, and then pin() uses that empty text instead of asking on the terminal.
void SignCommand::setEnvironmentPin(std::string pin) {
    wipe(environmentPin_);
    environmentPin_ = std::move(pin);
    hasEnvironmentPin_ = true;
}

// explicit_bzero overwrites the bytes in a way the compiler may not drop as a dead store; clear()
// then sets the length to 0.
void SignCommand::wipe(std::string& secret) {
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// The PIN: --pin, else ZVPDF_PIN (taken out of the environment, which is
// wiped, so that neither /proc nor a process started later shows it), else,
// when the key needs one and a terminal is at hand, asked for without echo.
std::u16string SignCommand::pin(const pki::Certificate& certificate, std::ostream& err) const {
    std::string taken;
    // The environment is read on every call, even when --pin wins, so that a value still there is
    // taken out and wiped below.
    const bool inEnvironment = takeEnvironmentSecret(kPinVariable, taken);
    std::u16string result;
    // The sources are tried in a fixed order: --pin (with a warning), then the PIN from
    // setEnvironmentPin or ZVPDF_PIN, then the terminal.
    if (options().given("pin") > 0) {
        err << kPinOnCommandLine << std::flush;
        result = wide(options().text("pin"));
    } else if (hasEnvironmentPin_ || inEnvironment) {
        result = wide(hasEnvironmentPin_ ? environmentPin_ : taken);
    } else if (TerminalPin::available(STDIN_FILENO) && keyNeedsPin(certificate)) {
        // A failed or cancelled read gives an empty PIN rather than an error.
        std::string typed = TerminalPin::read(STDIN_FILENO, err, kPinQuestion).value_or(std::string());
        result = wide(typed);
        wipe(typed);
    }
    // This line runs on every normal path, so a PIN read from the environment never outlives the
    // call as UTF-8.
    wipe(taken);
    return result;
}

std::uint32_t SignCommand::run(CommandContext& context) {
    // From here on the PIN and the opened key are in memory.
    disableCoreDumps();
    batch::ConsoleObserver observer(context.console.out());
    std::uint32_t result = 0;
    const std::optional<batch::BatchSettings> s = settings(context, observer, result);
    // A nullopt means a folder could not be made, and result carries the code. Other failures in
    // settings() arrive as a thrown BatchError.
    if (!s) return result;
    // signals is declared before engine and worker before it as well, so both outlive the engine
    // that refers to them through the lambda and the raw pointer.
    const batch::InterruptSignals signals;
    // Forked before this process's host starts (at the first document).
    const std::unique_ptr<batch::ProcessWorker> worker =
        batch::ProcessWorker::wanted(batch::BatchEngine::CountDocuments(s->DirInForSign))
            ? batch::ProcessWorker::start(*s, batch::ProcessWorker::Mode::Sign)
            : nullptr;
    batch::BatchEngine engine(context.host.factory());
    engine.setStopRequest([&signals] { return signals.requested(); });
    engine.setWorker(worker.get());
    engine.PrepareSign(*s);
    std::int32_t signedCount = 0;
    const std::uint32_t code = engine.RunSign(signedCount);
    // Saves are flushed before the batch code is checked, so the files signed before a stop still
    // reach the disk. When both fail, the batch code is the one thrown.
    const std::uint32_t flushed = context.host.flushSaves();
    if (code != 0) throw batch::BatchError(code, "the batch stopped");
    if (flushed != 0) throw batch::BatchError(flushed, "the signed files could not be written to disk");
    return 0;
}

std::optional<batch::BatchSettings> SignCommand::settings(CommandContext& context, batch::BatchObserver& observer,
                                                          std::uint32_t& result) const {
    const ParsedOptions& o = options();
    std::ostream& err = context.console.err();
    // Every early nullopt return leaves this code in result. It is reset to 0 only once the
    // settings are complete.
    result = Zarvena::win::ERROR_NOT_FOUND;

    batch::BatchSettings s;
    s.DirInForSign = wide(o.text("in-dir"));
    s.DirTrueForSign = wide(o.text("out-dir"));
    s.DirLog = wide(o.text("report-dir"));
    s.DirFalseForSign = wide(o.text("err-dir"));

    // The input and output folders are required, while the report and error folders are made only
    // when given. The documents are counted in between, so an empty input folder leaves no
    // optional folder made.
    if (!ensureFolder(s.DirInForSign, err) || !ensureFolder(s.DirTrueForSign, err)) return std::nullopt;
    if (batch::BatchEngine::CountDocuments(s.DirInForSign) == 0) {
        // The observer is told about a run of zero documents before the failure is raised.
        observer.OnStart(0);
        throw batch::BatchError(Zarvena::win::ERROR_FILE_NOT_FOUND, "no documents");
    }
    if (!s.DirLog.empty() && !ensureFolder(s.DirLog, err)) return std::nullopt;
    if (!s.DirFalseForSign.empty() && !ensureFolder(s.DirFalseForSign, err)) return std::nullopt;

    // The certificate is decoded here, at the edge: the batch only passes its bytes on.
    const pki::Certificate certificate = CertificateFileDecoder::read(o.text("certificate"));
    // This throws before the PIN is looked for, so a certificate outside its validity period never
    // leads to a prompt.
    requireValidNow(certificate, std::time(nullptr), err);
    s.Pin = pin(certificate, err);
    // Only the certificate's encoded bytes reach the batch settings.
    s.Cert = certificate.encoding();
    s.CadesType = host::CadesFormBes;
    // Without -C the form stays BES. With -C, "t" selects the T form and any other value selects
    // XLongType1; the choice list allows only "xlt1" as that other value.
    if (o.flag("cades")) s.CadesType = o.text("cades-format") == "t" ? host::CadesFormT : host::CadesFormXLongType1;
    s.CurrentTSP = wide(o.text("url"));
    // Only the two forms chosen with -C can trigger this check, so a missing --url matters only
    // together with -C.
    if (s.CurrentTSP.empty() && (s.CadesType == host::CadesFormT || s.CadesType == host::CadesFormXLongType1)) {
        err << "Необходимо указать адрес службы штампов.\n"
            << "\n";
        throw batch::BatchError(3, "no time-stamp service");
    }

    const std::string& appearance = o.text("appearance");
    if (appearance == "law" || appearance == "template") {
        // The logo is checked only for the "law" stamp and only when --logo is not empty; an empty
        // logo path passes through unchecked.
        if (appearance == "law" && !o.text("logo").empty() && !checkLogo(o.text("logo"), err))
            throw batch::BatchError(3, "the logo is no JPEG file");
        // The coordinates, size and page are copied only for a stamp and are left unset for "no".
        s.CoordX = o.number("X");
        s.CoordY = o.number("Y");
        s.AppearanceWidth = o.number("width");
        s.AppearanceHeight = o.number("height");
        s.PageNumber = o.number("page");
        if (appearance == "law") {
            s.AppearanceType = 4;
            s.LogoPath = wide(o.text("logo"));
        } else {
            s.AppearanceType = 8;
            s.AppearanceTemplate = wide(o.text("template-name"));
        }
    } else {
        s.AppearanceType = 2;
    }

    s.IsCertified = o.flag("certify") ? 1 : 0;
    s.Reason = wide(o.text("sign-reason"));
    s.Location = wide(o.text("location-info"));
    s.Contact = wide(o.text("contact-info"));
    // --perm takes effect only with --certify, and --lock only without it, so --lock given
    // together with --certify is ignored. The mapping is "no" to 1, "fillforms" to 2, and anything
    // else (only "comments" passes the choice list) to 3.
    if (s.IsCertified != 0) {
        const std::string& perm = o.text("perm");
        s.Permissions = perm == "no" ? 1 : perm == "fillforms" ? 2 : 3;
    } else {
        s.LockAfterSign = o.flag("lock") ? 1 : 0;
    }
    s.IgnoreErrors = o.flag("skip-errors") ? 1 : 0;
    s.RewriteFileOnSign = o.flag("overwrite-files") ? 1 : 0;
    // The settings keep the caller's observer by address, so that observer must outlive every use
    // of the returned settings; run() keeps it for the whole batch.
    s.Observer = &observer;
    result = 0;
    return s;
}

}  // namespace zv::util
