// The command line of the real zvpdfutil: messages, screens and statuses.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <regex>

#include "CertificateEncodings.h"
#include "ProgramRun.h"
#include "batch/BatchTestSupport.h"
#include "zvlib/SystemErrorText.h"
#include "zvlib/TextCodec.h"

using namespace utiltest;
using batchtest::Scratch;
using batchtest::writeFile;

namespace {

std::string text(std::uint32_t code) { return Zarvena::text::utf16ToUtf8(Zarvena::systemErrorText(code)); }

const std::string kHint = "Run zvpdfutil --help to see the list of options and commands\n";
const std::string kNoCommand =
    "zvpdfutil: no command specified\n" + kHint + "or run zvpdfwizard.exe to select options manually\n";
const std::string kHostMissing =
    "Exception: Для использования утилиты командной строки для работы с электронной подписью требуется "
    "установить программу Adobe Acrobat Standard или Adobe Acrobat Pro.\n";
const std::string kNoTsa = "Необходимо указать адрес службы штампов.\n\nException: 0x       3 " + text(3) + "\n";

// The folders and files a case may name.
struct Paths {
    std::string in, empty, out, file, cert, garbage, logo, text, logs;
};

struct Case {
    const char* name;
    std::function<std::vector<std::string>(const Paths&)> arguments;
    int status;
    std::string out;  // exact; "*" anything
    std::string err;  // exact, or a regular expression when it starts with "~"
    bool hostInstalled = true;
};

class CommandLine : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        for (const auto* d : {"in", "empty"}) std::filesystem::create_directories(scratch_ / d);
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

    static std::string minimalPdf() {
        return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] "
               "/Count 1 >>\nendobj\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\nxref\n0 "
               "4\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n0000000115 00000 n \ntrailer\n<< "
               "/Size 4 /Root 1 0 R >>\nstartxref\n186\n%%EOF\n";
    }

    ProgramResult run(const std::vector<std::string>& arguments, bool hostInstalled = true) {
        std::vector<std::string> argv{ZV_UTIL_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string installDir = hostInstalled ? ZV_INSTALL_DIR : (scratch_ / "empty").string();
        return runProgram(argv, {{"ZVPDF_INSTALL_DIR", installDir}, {"TMPDIR", scratch_.path().string()}});
    }

    Scratch scratch_;
    Paths paths_;
};

TEST_P(CommandLine, PrintsAndExitsAsExpected) {
    const Case& c = GetParam();
    const ProgramResult r = run(c.arguments(paths_), c.hostInstalled);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.out != "*") {
        EXPECT_EQ(r.out, c.out);
    }
    if (!c.err.empty() && c.err[0] == '~') {
        EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err.substr(1)))) << r.err;
    } else {
        EXPECT_EQ(r.err, c.err);
    }
}

using A = std::vector<std::string>;

// sign with the required options and `more`.
std::function<A(const Paths&)> sign(A more) {
    return [more](const Paths& p) {
        A a{"sign", "-i", p.in, "-o", p.out, "-c", p.cert};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
}
std::function<A(const Paths&)> fixed(A a) {
    return [a](const Paths&) { return a; };
}

const std::string kGlobalHelp =
    "zvpdfutil [$Revision: 167 $]\n\nUsage: zvpdfutil [OPTIONS]... [COMMAND]...\n\n"
    "  -h, --help       Print help and exit\n"
    "  -V, --version    Print version and exit\n"
    "\nGlobal Options:\n"
    "  -e, --errorcode  Print error code on exit  (default=off)\n"
    "  -t, --time       Print elapsed time on exit  (default=off)\n"
    "\nCOMMAND:\n\nSelect one long or short command name from the list below:\n\n"
    "  sign       s  Create electronic signature\n"
    "  verify     v  Verify electronic signature\n"
    "Run `zvpdfutil COMMAND --help' to see the list of command's options\n";

const Case kCases[] = {
    {"NoArguments", fixed({}), 1, "", kNoCommand},
    {"OnlyTime", fixed({"-t"}), 1, "", kNoCommand},
    {"UnknownCommand", fixed({"-e", "Sign", "-i", "x"}), 1, "", "zvpdfutil: unrecognized command `Sign'\n" + kHint},
    {"HelpWithoutHost", fixed({"--help"}), 1, "", kHostMissing, false},
    {"GlobalHelpStopsParsing", fixed({"--help", "--no-such-option"}), 0, kGlobalHelp, ""},
    {"GlobalVersion", fixed({"-V"}), 0, "zvpdfutil [$Revision: 167 $]\n", ""},
    {"SignVersion", fixed({"s", "-V", "--bogus"}), 0, "zvpdfutil sign [$Revision: 3646 $]\n", ""},
    {"VerifyVersion", fixed({"v", "--version"}), 0, "zvpdfutil verify [$Revision: 2.0 $]\n", ""},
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
    writeFile(scratch / "in" / "a.pdf", "%PDF-1.4\n");
    writeFile(scratch / "cert", GetParam().make(selfSignedCertificate()));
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
    EXPECT_EQ(sign.out.rfind("zvpdfutil sign [$Revision: 3646 $]\n\nUsage: zvpdfutil sign [OPTIONS]...\n\n"
                             "  -h, --help                  Print help and exit\n"
                             "  -V, --version               Print version and exit\n\nFolders Control:\n"
                             "  -i, --in-dir=PATH           Input folder\n",
                             0),
              0u)
        << sign.out;
    for (const char* piece :
         {"\nSignature Control:\n  -c, --certificate=FILE      Certificate for signing\n",
          "  -F, --cades-format=FLAG     CAdES signature format  (possible values=\"t\", \n"
          "                                \"xlt1\" default=`xlt1')\n",
          "\nTSA Control:\n  -u, --url=URL               URL of TSA host  (default=`')\n\nPDF Control:\n",
          "  -w, --overwrite-files       Overwrite files in out-dir and err-dir  \n"
          "                                (default=off)\n"}) {
        EXPECT_NE(sign.out.find(piece), std::string::npos) << piece;
    }
    EXPECT_TRUE(sign.out.ends_with("and err-dir  \n                                (default=off)\n")) << sign.out;

    const ProgramResult verify = runProgram({ZV_UTIL_PROGRAM, "v", "-h"}, {{"ZVPDF_INSTALL_DIR", ZV_INSTALL_DIR}});
    EXPECT_EQ(verify.status, 0);
    EXPECT_NE(verify.out.find("  -c, --req-certificate=FILE  Required certificate for signature check  \n"
                              "                                (default=`')\n"
                              "  -C, --req-cades             Required CAdES signature  (default=off)\n"),
              std::string::npos)
        << verify.out;
}

}  // namespace
