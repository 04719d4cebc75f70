/*
 * Implements the verify command. It builds its option table and short-option string for the
 * Command base, then turns the parsed options into batch settings: the input folder made, the
 * documents counted, the optional folders made, and the required certificate and required CAdES
 * form and certification set. run() then may start a second process and drives the batch engine's
 * verify run. Any failure code from that run is turned into a BatchError.
 */
#include "util/VerifyCommand.h"

#include "batch/AutomationHost.h"
#include "batch/BatchEngine.h"
#include "batch/BatchError.h"
#include "batch/ConsoleObserver.h"
#include "batch/InterruptSignals.h"
#include "batch/ProcessWorker.h"
#include "contracts/CadesForm.h"
#include "util/CertificateFileDecoder.h"
#include "util/Console.h"
#include "util/FolderCreation.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::util {
namespace {

using Kind = OptionSpec::Kind;

// Only --in-dir is marked required here. --out-dir and --req-certificate are optional, and the
// option names for the CAdES form and certification begin with "req-".
std::vector<OptionSpec> verifyOptions() {
    // clang-format off
    return {
        {"help", 'h', Kind::Flag, "", {}, false, "", "  -h, --help                  Print help and exit", ""},
        {"version", 'V', Kind::Flag, "", {}, false, "", "  -V, --version               Print version and exit", ""},
        {"in-dir", 'i', Kind::String, "", {}, true, "", "  -i, --in-dir=PATH           Input folder",
         "\nFolders Control:"},
        {"out-dir", 'o', Kind::String, "", {}, false, "", "  -o, --out-dir=PATH          Output folder  (default=`')",
         ""},
        {"report-dir", 'r', Kind::String, "", {}, false, "", "  -r, --report-dir=PATH       Report folder  (default=`')",
         ""},
        {"err-dir", 'e', Kind::String, "", {}, false, "", "  -e, --err-dir=PATH          Error folder  (default=`')", ""},
        {"req-certificate", 'c', Kind::String, "", {}, false, "",
         "  -c, --req-certificate=FILE  Required certificate for signature check  \n"
         "                                (default=`')",
         "\nSignature Control:"},
        {"req-cades", 'C', Kind::Flag, "", {}, false, "",
         "  -C, --req-cades             Required CAdES signature  (default=off)", ""},
        {"cades-format", 'F', Kind::Choice, "xlt1", {"t", "xlt1"}, false, "",
         "  -F, --cades-format=FLAG     Required CAdES signature format  (possible \n"
         "                                values=\"t\", \"xlt1\" default=`xlt1')",
         ""},
        {"req-certified", 0, Kind::Flag, "", {}, false, "",
         "      --req-certified         Required certified signature  (default=off)", ""},
        {"skip-errors", 'E', Kind::Flag, "", {}, false, "",
         "  -E, --skip-errors           Do not exit on errors  (default=off)", ""},
        {"overwrite-files", 'w', Kind::Flag, "", {}, false, "",
         "  -w, --overwrite-files       Overwrite files in out-dir and err-dir  \n"
         "                                (default=off)",
         ""},
    };
    // clang-format on
}

std::u16string wide(const std::string& text) { return Zarvena::text::utf8ToUtf16(text); }

}  // namespace

// The letters follow the getopt convention: a colon after a letter means it takes a value, so -C
// and -E are flags.
VerifyCommand::VerifyCommand()
    : Command("zvpdfutil verify", "Usage: zvpdfutil verify [OPTIONS]...", "hVi:o:r:e:c:CF:Ew", verifyOptions(),
              "-F takes effect only with -C.\n") {}

// The warning appears only when -F is given on the command line without -C; the default value
// alone raises none.
void VerifyCommand::warnAboutOptions(std::ostream& err) const {
    if (!options().flag("req-cades") && options().given("cades-format") > 0)
        err << "zvpdfutil: warning: -F (--cades-format) takes effect only with -C (--req-cades); ignored.\n";
}

// Unlike signing, this run holds no PIN, so core dumps stay as they are, and no host saves are
// flushed after the batch.
std::uint32_t VerifyCommand::run(CommandContext& context) {
    batch::ConsoleObserver observer(context.console.out());
    std::uint32_t result = 0;
    const std::optional<batch::BatchSettings> s = settings(context, observer, result);
    // A nullopt means a folder could not be made, and result holds the code to return.
    if (!s) return result;
    const batch::InterruptSignals signals;
    // Forked before this process's host starts (at the first document).
    const std::unique_ptr<batch::ProcessWorker> worker =
        batch::ProcessWorker::wanted(batch::BatchEngine::CountDocuments(s->DirInForVerify))
            ? batch::ProcessWorker::start(*s, batch::ProcessWorker::Mode::Verify)
            : nullptr;
    batch::BatchEngine engine(context.host.factory());
    // signals is declared before engine, so it outlives the engine that calls this lambda.
    engine.setStopRequest([&signals] { return signals.requested(); });
    engine.setWorker(worker.get());
    engine.PrepareVerify(*s);
    std::int32_t verifiedCount = 0;
    // Any nonzero code from the batch is raised as a BatchError, and the verified count is not
    // reported here.
    if (const std::uint32_t code = engine.RunVerify(verifiedCount)) throw batch::BatchError(code, "the batch stopped");
    return 0;
}

std::optional<batch::BatchSettings> VerifyCommand::settings(CommandContext& context, batch::BatchObserver& observer,
                                                            std::uint32_t& result) const {
    const ParsedOptions& o = options();
    std::ostream& err = context.console.err();
    // Each early nullopt return carries this code; result becomes 0 only when the settings are
    // complete.
    result = Zarvena::win::ERROR_NOT_FOUND;

    batch::BatchSettings s;
    s.DirInForVerify = wide(o.text("in-dir"));
    s.DirTrueForVerify = wide(o.text("out-dir"));
    s.DirLog = wide(o.text("report-dir"));
    s.DirFalseForVerify = wide(o.text("err-dir"));

    // Only the input folder is made before counting, so an empty input folder leaves no other
    // folder made.
    if (!ensureFolder(s.DirInForVerify, err)) return std::nullopt;
    if (batch::BatchEngine::CountDocuments(s.DirInForVerify) == 0) {
        // The observer hears of a run of zero documents before the failure is raised.
        observer.OnStart(0);
        throw batch::BatchError(Zarvena::win::ERROR_FILE_NOT_FOUND, "no documents");
    }
    // The output, error and report folders are made in that order, each only when given; the first
    // one that cannot be made ends the function.
    for (std::u16string* folder : {&s.DirTrueForVerify, &s.DirFalseForVerify, &s.DirLog})
        if (!folder->empty() && !ensureFolder(*folder, err)) return std::nullopt;

    // With a required certificate only signatures by that certificate are checked (VerifyAll 0).
    // Without one, VerifyAll is 1.
    if (!o.text("req-certificate").empty()) {
        s.Cert = CertificateFileDecoder::read(o.text("req-certificate")).encoding();
        s.VerifyAll = 0;
    } else {
        s.VerifyAll = 1;
    }
    s.CadesType = host::CadesFormBes;
    // Without -C the required form stays BES. With -C, "t" selects the T form and any other value,
    // which the choice list limits to "xlt1", selects XLongType1.
    if (o.flag("req-cades")) s.CadesType = o.text("cades-format") == "t" ? host::CadesFormT : host::CadesFormXLongType1;
    s.IsCertified = o.flag("req-certified") ? 1 : 0;
    s.IgnoreErrors = o.flag("skip-errors") ? 1 : 0;
    s.RewriteFileOnVerify = o.flag("overwrite-files") ? 1 : 0;
    // The settings keep the observer by address, so it must outlive the batch; run() keeps it
    // until the engine is done.
    s.Observer = &observer;
    result = 0;
    return s;
}

}  // namespace zv::util
