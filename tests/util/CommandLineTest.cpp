// The command line of the real zvpdfutil: messages, screens and statuses.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <regex>
#include <string_view>

#include "CertificateEncodings.h"
#include "ProgramRun.h"
#include "batch/BatchTestSupport.h"
#include "zvlib/SystemErrorText.h"
#include "zvlib/TextCodec.h"

using namespace utiltest;
using batchtest::Scratch;
using batchtest::writeFile;

namespace {

// Gives the system message for a code, converted from UTF-16 to UTF-8, in the same form the
// program prints after "Exception:".
std::string text(std::uint32_t code) { return Zarvena::text::utf16ToUtf8(Zarvena::systemErrorText(code)); }

const std::string kHint = "Run zvpdfutil --help to see the list of options and commands\n";
const std::string kNoCommand =
    "zvpdfutil: no command specified\n" + kHint + "or run zvpdfwizard to select options manually\n";
const std::string kVersion = std::string(" (Zarvena PDF) ") + ZV_VERSION + "\n";
// The host-missing message: what is needed, then `where` (the line about
// the folder looked in), then how to name the installation folder.
std::string hostMissing(const std::string& where) {
    return "Exception: Для использования утилиты командной строки для работы с электронной подписью требуется "
           "установить PDF-хост Zarvena PDF (библиотеку libzvpdfhost.so с модулем подписи plug_ins/ZarvenaPDF.so).\n" +
           where + "Папку установки можно указать в переменной окружения ZVPDF_INSTALL_DIR.\n";
}
// A regular expression ("~...") of `text` where each "\x01" stands for any
// absolute path.
std::string withAnyPath(const std::string& text) {
    std::string pattern = "~";
    for (const char c : text) {
        if (c == '\x01')
            pattern += "/.*";
        else if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos)
            pattern += std::string("\\") + c;
        else
            pattern += c;
    }
    return pattern;
}
std::string withoutCades(const std::string& option, const std::string& cades = "--cades") {
    // `cades` names the option as the command spells it, which is "--req-cades" for verify.
    return "zvpdfutil: warning: " + option + " takes effect only with -C (" + cades + "); ignored.\n";
}
// The program prints the code right-aligned in eight columns, so code 2 appears as "0x       2".
const std::string kNoDocuments = "Exception: 0x       2 " + text(2) + "\n";
const std::string kNoTsa = "Необходимо указать адрес службы штампов.\n\nException: 0x       3 " + text(3) + "\n";

// The folders and files a case may name.
struct Paths {
    // paths_ in SetUp is filled in this field order, so the two lists must stay in step.
    std::string in, empty, out, file, cert, garbage, logo, text, logs;
};

// Where the program finds the PDF host.
enum class Host {
    Installed,        // ZVPDF_INSTALL_DIR names the build tree
    EmptyFolder,      // ZVPDF_INSTALL_DIR names an empty folder
    NoRecord,         // no ZVPDF_INSTALL_DIR, an empty machine hive
    RecordElsewhere,  // no ZVPDF_INSTALL_DIR, the record names a folder without the host
};

struct Case {
    const char* name;
    std::function<std::vector<std::string>(const Paths&)> arguments;
    int status;
    std::string out;  // exact; "*" anything
    std::string err;  // exact, or a regular expression when it starts with "~"
    Host host = Host::Installed;
};

class CommandLine : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        for (const auto* d : {"in", "empty"}) std::filesystem::create_directories(scratch_ / d);
        // Only "in" holds a document; "empty" makes the runs that end with no documents.
        writeFile(scratch_ / "in" / "a.pdf", minimalPdf());
        writeFile(scratch_ / "file", "");
        writeFile(scratch_ / "cert.cer", selfSignedCertificate());
        writeFile(scratch_ / "garbage.cer", "MIIB this is no certificate");
        writeFile(scratch_ / "logo.jpg", "\xFF\xD8\xFF\xE0 jpeg");
        writeFile(scratch_ / "text.txt", "not a picture");
        paths_ = {
            (scratch_ / "in").string(),       (scratch_ / "empty").string(),    (scratch_ / "out").string(),
            (scratch_ / "file").string(),     (scratch_ / "cert.cer").string(), (scratch_ / "garbage.cer").string(),
            (scratch_ / "logo.jpg").string(), (scratch_ / "text.txt").string(), (scratch_ / "logs").string()};
    }

    // The xref offsets and the startxref value are byte positions in this same text (object 1
    // starts after the 9-byte header line), so any change before them makes them wrong.
    static std::string minimalPdf() {
        return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] "
               "/Count 1 >>\nendobj\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\nxref\n0 "
               "4\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n0000000115 00000 n \ntrailer\n<< "
               "/Size 4 /Root 1 0 R >>\nstartxref\n186\n%%EOF\n";
    }

    ProgramResult run(const std::vector<std::string>& arguments, Host host = Host::Installed) {
        std::vector<std::string> argv{ZV_UTIL_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // TMPDIR points into the scratch folder, so the program's temporary files stay inside it.
        EnvChanges env{{"TMPDIR", scratch_.path().string()}};
        const std::string machineHive = (scratch_ / "machine.db").string();
        switch (host) {
            case Host::Installed:
                env["ZVPDF_INSTALL_DIR"] = ZV_INSTALL_DIR;
                break;
            case Host::EmptyFolder:
                env["ZVPDF_INSTALL_DIR"] = (scratch_ / "empty").string();
                break;
            // The installation record is written with the registry program into the scratch
            // machine hive. The case then falls through to NoRecord, so both cases use that hive
            // without ZVPDF_INSTALL_DIR.
            case Host::RecordElsewhere: {
                // The installation record as the installer writes it, naming
                // a core in the empty folder.
                const ProgramResult record = runProgram(
                    {ZV_REG_PROGRAM, "--machine", "set",
                     "Software\\Zarvena\\PDF\\Installer\\{FEB8699B-98F0-4520-8253-95CD621B99BC}",
                     "{CFB821F3-C090-4fb8-8296-31BD60A2306E}", "sz", (scratch_ / "empty" / "libzvpdfcore.so").string()},
                    {{"ZVPDF_MACHINE_HIVE", machineHive}});
                EXPECT_EQ(record.status, 0) << record.err;
                [[fallthrough]];
            }
            case Host::NoRecord:
                env["ZVPDF_INSTALL_DIR"] = std::nullopt;
                env["ZVPDF_MACHINE_HIVE"] = machineHive;
                break;
        }
        return runProgram(argv, env);
    }

    Scratch scratch_;
    Paths paths_;
};

TEST_P(CommandLine, PrintsAndExitsAsExpected) {
    const Case& c = GetParam();
    const ProgramResult r = run(c.arguments(paths_), c.host);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // An expected output of "*" skips the stdout check.
    if (c.out != "*") {
        EXPECT_EQ(r.out, c.out);
    }
    if (!c.err.empty() && c.err[0] == '~') {
        // regex_match has to match the whole error output, which is why the patterns end with ".*"
        // or an explicit "\n".
        EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err.substr(1)))) << r.err;
    } else {
        EXPECT_EQ(r.err, c.err);
    }
}

using A = std::vector<std::string>;

// sign with the required options and `more`.
std::function<A(const Paths&)> sign(A more) {
    // `more` is captured by value, so each Case keeps its own extra options.
    return [more](const Paths& p) {
        // The required -i, -o and -c point at the folder holding a.pdf, a fresh output folder and
        // the valid certificate.
        A a{"sign", "-i", p.in, "-o", p.out, "-c", p.cert};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
}
std::function<A(const Paths&)> fixed(A a) {
    return [a](const Paths&) { return a; };
}

// The help screen after its version line.
const char* const kGlobalHelpText =
    "\nUsage: zvpdfutil [OPTIONS]... [COMMAND]...\n\n"
    "  -h, --help       Print help and exit\n"
    "  -V, --version    Print version and exit\n"
    "\nGlobal Options:\n"
    "  -e, --errorcode  Print error code on exit  (default=off)\n"
    "  -t, --time       Print elapsed time on exit  (default=off)\n"
    "\nCOMMAND:\n\nSelect one long or short command name from the list below:\n\n"
    "  sign       s  Create electronic signature\n"
    "  verify     v  Verify electronic signature\n"
    "Run `zvpdfutil COMMAND --help' to see the list of command's options\n"
    "\n"
    "Environment:\n"
    "  ZVPDF_PIN              PIN of the signer's key (taken out of the environment\n"
    "                         at start)\n"
    "  ZVPDF_TSP_USER, ZVPDF_TSP_PASSWORD\n"
    "                         user and password for the time-stamp service\n"
    "  ZVPDF_NETWORK_TIMEOUT  seconds for time-stamp, OCSP and CRL requests\n"
    "  ZVPDF_INSTALL_DIR      installation folder with libzvpdfhost.so and\n"
    "                         plug_ins/ZarvenaPDF.so (else the installation record)\n"
    "  ZVPDF_MACHINE_HIVE     machine settings (else /etc/zarvena/machine.db)\n"
    "  ZVPDF_USER_HIVE        user settings (else $XDG_CONFIG_HOME/zarvena/user.db)\n"
    "  ZVPDF_STORE            certificate store (else $XDG_DATA_HOME/zarvena/store)\n"
    "  ZVPDF_BATCH_PROCESSES  1: one process; 2: a second one for any number of\n"
    "                         documents (else from 8 documents on 2 CPUs or more)\n"
    "  XDG_STATE_HOME         report folder by default: $XDG_STATE_HOME/zarvena/logs\n"
    "\n"
    "Exit status:\n"
    "  0    success (with --skip-errors also when documents failed), help, version\n"
    "  1    option errors, no or unknown command, no PDF host, unexpected failures\n"
    "  2    no PDF documents in the input folder\n"
    "  3    no time-stamp service address, a logo that is not a JPEG file\n"
    "  other statuses up to 124: the system error that ended the run (5 access\n"
    "       denied, 80 file exists, ...)\n"
    "  125  any other failure (-e prints the full 32-bit code)\n";
// The help screen begins with the same version line that -V prints.
const std::string kGlobalHelp = "zvpdfutil" + kVersion + kGlobalHelpText;

// sign over the empty input folder with `more`: the run ends before any
// document, with the same result whatever `more` adds.
std::function<A(const Paths&)> signNothing(A more) {
    return [more](const Paths& p) {
        A a{"sign", "-i", p.empty, "-o", p.out, "-c", p.cert};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
}

// Each entry runs the program once; its name becomes the test name.
const Case kCases[] = {
    {"NoArguments", fixed({}), 1, "", kNoCommand},
    {"OnlyTime", fixed({"-t"}), 1, "", kNoCommand},
    {"UnknownCommand", fixed({"-e", "Sign", "-i", "x"}), 1, "", "zvpdfutil: unrecognized command `Sign'\n" + kHint},
    // Help, version and a wrong command line need no host; a run does, and
    // the message names the folder it was looked for in.
    {"HelpWithoutHost", fixed({"--help"}), 0, kGlobalHelp, "", Host::EmptyFolder},
    {"VersionWithoutHost", fixed({"--version"}), 0, "zvpdfutil" + kVersion, "", Host::NoRecord},
    {"SignVersionWithoutHost", fixed({"sign", "-V"}), 0, "zvpdfutil sign" + kVersion, "", Host::EmptyFolder},
    {"NoCommandWithoutHost", fixed({}), 1, "", kNoCommand, Host::EmptyFolder},
    {"SignWithoutHost", sign({}), 1, "",
     withAnyPath(hostMissing("Они искались в папке \x01/empty, заданной переменной окружения ZVPDF_INSTALL_DIR.\n")),
     Host::EmptyFolder},
    {"VerifyWithoutInstallationRecord", fixed({"verify", "-i", "x"}), 1, "",
     hostMissing("Запись об установке Zarvena PDF не найдена.\n"), Host::NoRecord},
    {"SignWithRecordedFolderEmpty", sign({}), 1, "",
     withAnyPath(hostMissing("Они искались в папке установки \x01/empty.\n")), Host::RecordElsewhere},
    {"GlobalHelpStopsParsing", fixed({"--help", "--no-such-option"}), 0, kGlobalHelp, ""},
    {"GlobalVersion", fixed({"-V"}), 0, "zvpdfutil" + kVersion, ""},
    {"SignVersion", fixed({"s", "-V", "--bogus"}), 0, "zvpdfutil sign" + kVersion, ""},
    {"VerifyVersion", fixed({"v", "--version"}), 0, "zvpdfutil verify" + kVersion, ""},
    // -F and -u without -C: a warning, then the run as without them.
    {"SignFormatWithoutCades", signNothing({"-F", "t"}), 2, "\nTotal documents: 0\n",
     withoutCades("-F (--cades-format)") + kNoDocuments},
    {"SignUrlWithoutCades", signNothing({"--url", "http://127.0.0.1:9/tsp"}), 2, "\nTotal documents: 0\n",
     withoutCades("-u (--url)") + kNoDocuments},
    {"SignFormatAndUrlWithoutCades", signNothing({"-u", "http://127.0.0.1:9/tsp", "--cades-format=xlt1"}), 2,
     "\nTotal documents: 0\n", withoutCades("-F (--cades-format)") + withoutCades("-u (--url)") + kNoDocuments},
    {"SignFormatAndUrlWithCades", signNothing({"-C", "-F", "t", "-u", "http://127.0.0.1:9/tsp"}), 2,
     "\nTotal documents: 0\n", kNoDocuments},
    {"VerifyFormatWithoutCades",
     [](const Paths& p) {
         // verify needs only -i, and here it is given the empty folder.
         return A{"verify", "-i", p.empty, "-F", "t"};
     },
     2, "\nTotal documents: 0\n", withoutCades("-F (--cades-format)", "--req-cades") + kNoDocuments},
    {"VerifyFormatWithCades", [](const Paths& p) { return A{"verify", "-i", p.empty, "-C", "-F", "t"}; }, 2,
     "\nTotal documents: 0\n", kNoDocuments},
    // Without a host the warning still comes first.
    {"SignUrlWithoutCadesOrHost", sign({"-u", "http://127.0.0.1:9/tsp"}), 1, "",
     withAnyPath(withoutCades("-u (--url)") + hostMissing("Они искались в папке \x01, заданной переменной окружения "
                                                          "ZVPDF_INSTALL_DIR.\n")),
     Host::EmptyFolder},
    {"UnknownGlobalOption", fixed({"-x", "sign"}), 1, "", "zvpdfutil: invalid option -- 'x'\n" + kHint},
    {"GlobalOptionTwice", fixed({"-e", "-t", "-e"}), 1, "",
     "zvpdfutil: `--errorcode' (`-e') option given more than once\n" + kHint},
    {"RequiredOptions", fixed({"sign"}), 1, "",
     "zvpdfutil sign: '--in-dir' ('-i') option required\nzvpdfutil sign: '--out-dir' ('-o') option required\n"
     "zvpdfutil sign: '--certificate' ('-c') option required\n"},
    {"VerifyNeedsInput", fixed({"v", "-o", "x"}), 1, "", "zvpdfutil verify: '--in-dir' ('-i') option required\n"},
    {"PageWithTrailingLetters", sign({"-A", "law", "--page", "2x"}), 1, "",
     "zvpdfutil sign: invalid numeric value: 2x\n"},
    {"PageInHexIsAccepted", sign({"-A", "law", "--page", "0x2", "-C", "-F", "t"}), 3, "", kNoTsa},
    {"ChoicesByUniquePrefix", sign({"-F", "x", "-P", "f", "-A", "t", "-C"}), 3, "", kNoTsa},
    {"ChoiceMatchingNothing", sign({"-P", "q"}), 1, "",
     "zvpdfutil sign: invalid argument, \"q\", for option `--perm' (`-P')\n"},
    {"AmbiguousChoice", sign({"--appearance="}), 1, "",
     "zvpdfutil sign: ambiguous argument, \"\", for option `--appearance' (`-A')\n"},
    {"AmbiguousLongOption", sign({"--lo", "x"}), 1, "",
     "~zvpdfutil sign: option '--lo' is ambiguous; possibilities:.*\n"},
    {"SignOptionTwice", sign({"--lock", "--lock"}), 1, "", "zvpdfutil sign: `--lock' option given more than once\n"},
    {"DependenciesOnAppearance", sign({"--X", "5", "--logo", "l.jpg", "--page", "1"}), 1, "",
     "zvpdfutil sign: '--page' option depends on option 'appearance'\n"
     "zvpdfutil sign: '--X' option depends on option 'appearance'\n"
     "zvpdfutil sign: '--logo' option depends on option 'appearance'\n"},
    {"CadesTWithoutUrl", sign({"-C", "-F", "t"}), 3, "", kNoTsa},
    {"CertifyWithLockIsAccepted", sign({"--certify", "--lock", "-C"}), 3, "", kNoTsa},
    {"LogoNotJpeg",
     [](const Paths& p) {
         // The lambda builds the arguments with sign() and applies them to the same Paths at once.
         return sign({"-A", "law", "--logo", p.text})(p);
     },
     3, "", "Логотип должен быть в формате JPEG.\n\nException: 0x       3 " + text(3) + "\n"},
    {"LogoMissing",
     [](const Paths& p) {
         return sign({"-A", "law", "--logo", p.text + ".none"})(p);
     },
     3, "", "Не удалось открыть файл с логотипом.\n\nException: 0x       3 " + text(3) + "\n"},
    // A named pipe is refused at once instead of waiting for a writer.
    {"LogoIsANamedPipe",
     [](const Paths& p) {
         ::mkfifo((p.text + ".fifo").c_str(), 0600);
         return sign({"-A", "law", "--logo", p.text + ".fifo"})(p);
     },
     3, "", "Не удалось открыть файл с логотипом.\n\nException: 0x       3 " + text(3) + "\n"},
    // A signer's certificate past its validity period stops the run before
    // any document.
    {"ExpiredCertificate",
     [](const Paths& p) {
         // The certificate was valid from three days ago until one day ago, so it has expired by
         // the time of the run.
         writeFile(p.cert + ".old", selfSignedCertificate(-3 * 86400, -86400));
         return A{"-e", "sign", "-i", p.in, "-o", p.out, "-c", p.cert + ".old"};
     },
     125, "",
     "~Срок действия сертификата подписи истек: сертификат действителен с [0-9.: ]+ UTC по [0-9.: ]+ UTC\\.\n\n"
     "Exception: 0x800B0101 .*\n\\[Error: 0x800B0101\\]\n"},
    {"EmptyInputFolder", [](const Paths& p) { return A{"sign", "-i", p.empty, "-o", p.out, "-c", p.cert}; }, 2,
     "\nTotal documents: 0\n", "Exception: 0x       2 " + text(2) + "\n"},
    {"FolderThatCannotBeCreated",
     [](const Paths& p) { return A{"-e", "sign", "-i", p.in, "-o", p.file + "/sub", "-c", p.cert}; }, 125, "",
     "~\nCannot create directory: /.*/file/sub\n\\[Error: 0x     490\\]\n"},
    {"CorruptCertificate", [](const Paths& p) { return A{"-e", "sign", "-i", p.in, "-o", p.out, "-c", p.garbage}; },
     125, "", "Exception: 0x8009310B " + text(0x8009310B) + "\n[Error: 0x8009310B]\n"},
    {"MissingCertificate", [](const Paths& p) { return A{"sign", "-i", p.in, "-o", p.out, "-c", p.cert + "x"}; }, 125,
     "", "Exception: 0x80070002 " + text(0x80070002) + "\n"},
    {"ErrorCodeOnSuccess", [](const Paths& p) { return A{"-e", "verify", "-i", p.in, "-E", "-r", p.logs}; }, 0,
     "\nTotal documents: 1\n\nDocument: 1 a.pdf ...  Failed\n", "[Error: 0x       0]\n"},
    {"TimeOnExit",
     [](const Paths& p) {
         // "v" is the short name of verify, and -t adds the timing line after the exception.
         return A{"-t", "v", "-i", p.empty};
     },
     2, "\nTotal documents: 0\n",
     "~Exception: 0x       2 .*\nTotal:   SYS: [0-9.e+-]+ +USR: [0-9.e+-]+ +UTC: [0-9.e+-]+ *\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

class CertificateFileEncodings : public ::testing::TestWithParam<Encoding> {};

// Each encoding gets as far as the time-stamp address check, which comes
// after the certificate is read.
TEST_P(CertificateFileEncodings, LoadInTheProgram) {
    Scratch scratch;
    std::filesystem::create_directories(scratch / "in");
    // The input holds only a PDF header, which is enough because the run stops before any document
    // is opened.
    writeFile(scratch / "in" / "a.pdf", "%PDF-1.4\n");
    writeFile(scratch / "cert", GetParam().make(selfSignedCertificate()));
    // -C is given without -u, so the run stops with the missing time-stamp address message and
    // status 3. It stops there only after the certificate in the given encoding has been read.
    const ProgramResult r = runProgram({ZV_UTIL_PROGRAM, "sign", "-i", (scratch / "in").string(), "-o",
                                        (scratch / "out").string(), "-c", (scratch / "cert").string(), "-C"},
                                       {{"ZVPDF_INSTALL_DIR", ZV_INSTALL_DIR}});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, kNoTsa);
}

INSTANTIATE_TEST_SUITE_P(Encodings, CertificateFileEncodings, ::testing::ValuesIn(kEncodings),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CommandHelp, SignAndVerifyScreens) {
    const ProgramResult sign = runProgram({ZV_UTIL_PROGRAM, "sign", "--help"}, {{"ZVPDF_INSTALL_DIR", ZV_INSTALL_DIR}});
    EXPECT_EQ(sign.status, 0);
    // rfind(..., 0) equal to 0 means the sign help screen starts with the version line and the
    // first option lines.
    EXPECT_EQ(sign.out.rfind("zvpdfutil sign" + kVersion +
                                 "\nUsage: zvpdfutil sign [OPTIONS]...\n\n"
                                 "  -h, --help                  Print help and exit\n"
                                 "  -V, --version               Print version and exit\n\nFolders Control:\n"
                                 "  -i, --in-dir=PATH           Input folder\n",
                             0),
              0u)
        << sign.out;
    // These pieces must appear somewhere in the screen, including the option descriptions that
    // wrap onto a second line.
    for (const char* piece :
         {"\nSignature Control:\n  -c, --certificate=FILE      Certificate for signing\n",
          "  -F, --cades-format=FLAG     CAdES signature format  (possible values=\"t\", \n"
          "                                \"xlt1\" default=`xlt1')\n",
          "\nTSA Control:\n  -u, --url=URL               URL of TSA host  (default=`')\n\nPDF Control:\n",
          "  -w, --overwrite-files       Overwrite files in out-dir and err-dir  \n"
          "                                (default=off)\n"}) {
        EXPECT_NE(sign.out.find(piece), std::string::npos) << piece;
    }
    // The options, then what they do only together and where the PIN comes from.
    EXPECT_TRUE(
        sign.out.ends_with("and err-dir  \n                                (default=off)\n\n"
                           "-F and -u take effect only with -C.\n"
                           "The PIN: --pin, else the environment variable ZVPDF_PIN, else asked on the\n"
                           "terminal when the key needs one.\n"))
        << sign.out;

    const ProgramResult verify = runProgram({ZV_UTIL_PROGRAM, "v", "-h"}, {{"ZVPDF_INSTALL_DIR", ZV_INSTALL_DIR}});
    EXPECT_EQ(verify.status, 0);
    // The verify screen names -c and -C differently from sign: they are the certificate and the
    // CAdES form required of a signature.
    EXPECT_NE(verify.out.find("  -c, --req-certificate=FILE  Required certificate for signature check  \n"
                              "                                (default=`')\n"
                              "  -C, --req-cades             Required CAdES signature  (default=off)\n"),
              std::string::npos)
        << verify.out;
    EXPECT_TRUE(verify.out.ends_with("(default=off)\n\n-F takes effect only with -C.\n")) << verify.out;
}

}  // namespace
