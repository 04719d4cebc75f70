// zvpdfutil on the real road: the installed layout of the build (host
// library, the real plug-in, the core), the test PKI's keys in a store and
// its time-stamp service. Every signed file is checked with tools that are
// not ours.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <qpdf/QPDF.hh>

#include <chrono>
#include <functional>
#include <thread>

#include "ProgramRun.h"
#include "ScratchSigner.h"
#include "batch/BatchTestSupport.h"
#include "host/HostTestSupport.h"
#include "pki/certificates/Certificate.h"
#include "support/TestPki.h"
#include "zvlib/SystemErrorText.h"
#include "zvlib/TextCodec.h"
#include "zvlib/UniqueFd.h"

using namespace utiltest;
using batchtest::logFile;
using batchtest::logLines;
using batchtest::names;
using batchtest::onlyFile;
using batchtest::readFile;
using batchtest::Scratch;
using batchtest::writeFile;

namespace {

// The text the program prints for a status code, in UTF-8 so it compares with the program's
// output.
std::string text(std::uint32_t code) { return Zarvena::text::utf16ToUtf8(Zarvena::systemErrorText(code)); }

// Result lines the log holds after each document name, for a signed and for a verified document.
const std::string kSigned = "[+] Документ подписан.";
const std::string kVerified = "[+] Подпись с заданными параметрами существует и верна.";

// range holds the /ByteRange integers, expected to be four: offset and length of the part before
// the signature value, then of the part after it; der is the /Contents string.
struct Signature {
    std::vector<long long> range;
    std::string der;
};

// The signatures of a PDF file: every dictionary with /ByteRange and /Contents.
std::vector<Signature> signaturesOf(const fs::path& file) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    std::vector<Signature> out;
    // Every object of the file is examined, not only form fields, so a signature dictionary
    // anywhere counts; expectSignedCopyOf then asks for exactly one.
    for (QPDFObjectHandle o : pdf.getAllObjects()) {
        if (!o.isDictionary() || !o.hasKey("/ByteRange") || !o.hasKey("/Contents")) continue;
        Signature s;
        QPDFObjectHandle r = o.getKey("/ByteRange");
        for (int i = 0; i < r.getArrayNItems(); ++i) s.range.push_back(r.getArrayItem(i).getIntValue());
        s.der = o.getKey("/Contents").getStringValue();
        out.push_back(s);
    }
    return out;
}

// The number of signature widgets on each page.
std::vector<int> signatureWidgetsPerPage(const fs::path& file) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    std::vector<int> counts;
    for (QPDFObjectHandle page : pdf.getAllPages()) {
        int n = 0;
        QPDFObjectHandle annots = page.getKey("/Annots");
        // A page without /Annots, or with one that is not an array, counts zero.
        for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
            QPDFObjectHandle a = annots.getArrayItem(i);
            // A widget merged with its field carries /FT itself; a widget that is a kid of a field
            // finds /FT on its /Parent.
            QPDFObjectHandle ft = a.hasKey("/FT") ? a.getKey("/FT") : a.getKey("/Parent").getKey("/FT");
            // The comparison adds 1 for each signature widget and 0 otherwise.
            n += ft.isName() && ft.getName() == "/Sig";
        }
        counts.push_back(n);
    }
    return counts;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the input and home folders are made here; out, err and logs are left for the
        // program to create.
        for (const auto* d : {"in", "home"}) fs::create_directories(scratch_ / d);
        // env_ is the environment for every program run, built on the scratch folder, and
        // storeSigner puts the ee-2012-256 key into the store before each test.
        env_ = scratchEnvironment(scratch_.path());
        storeSigner(env_, "ee-2012-256");
    }

    // Runs the store program and stops the test at once on a non-zero status; extra entries
    // override env_ for this run only.
    void store(const std::vector<std::string>& arguments, EnvChanges extra = {}) {
        std::vector<std::string> argv{ZV_STORE_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EnvChanges env = env_;
        for (const auto& [k, v] : extra) env[k] = v;
        const ProgramResult r = runProgram(argv, env);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    // wrapper, when given, comes first on the command line, so timeout or bash can run the program
    // under limits; the result is returned for the test to judge.
    ProgramResult util(const std::vector<std::string>& arguments, EnvChanges extra = {},
                       const std::vector<std::string>& wrapper = {}) {
        std::vector<std::string> argv = wrapper;
        argv.push_back(ZV_UTIL_PROGRAM);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EnvChanges env = env_;
        for (const auto& [k, v] : extra) env[k] = v;
        return runProgram(argv, env);
    }
    std::string path(const std::string& name) const { return (scratch_ / name).string(); }
    // pages sets the page count of the handmade PDF written into the input folder.
    void document(const std::string& name, int pages = 1) {
        writeFile(scratch_ / "in" / name, hosttest::handmadePdf(pages));
    }

    // The signed file passes qpdf --check, keeps its source as its first
    // bytes, and its signature verifies with openssl over the byte range.
    void expectSignedCopyOf(const fs::path& signedFile, const fs::path& source) {
        const std::string bytes = readFile(signedFile);
        const std::string original = readFile(source);
        // The signed file must be longer and begin with the source's bytes: signing appends to the
        // document instead of rewriting it.
        ASSERT_GT(bytes.size(), original.size()) << signedFile;
        EXPECT_EQ(bytes.compare(0, original.size(), original), 0) << "the source bytes changed in " << signedFile;
        const hosttest::Command check = hosttest::run("qpdf --check " + hosttest::sh(signedFile));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const auto signatures = signaturesOf(signedFile);
        ASSERT_EQ(signatures.size(), 1u) << signedFile;
        const Signature& s = signatures[0];
        ASSERT_EQ(s.range.size(), 4u);
        // The second range must end at the last byte; for example, 0 1000 5000 2000 in a 7000-byte
        // file leaves bytes 1000 to 4999 for the signature value.
        EXPECT_EQ(static_cast<std::size_t>(s.range[2] + s.range[3]), bytes.size());
        // covered.bin is exactly what the signature covers: the part before the signature value
        // and the part after it, joined.
        writeFile(scratch_ / "covered.bin",
                  bytes.substr(static_cast<std::size_t>(s.range[0]), static_cast<std::size_t>(s.range[1])) +
                      bytes.substr(static_cast<std::size_t>(s.range[2]), static_cast<std::size_t>(s.range[3])));
        writeFile(scratch_ / "sig.der", s.der);
        // openssl checks the detached CMS signature over covered.bin against the test PKI's CA
        // chain, -binary keeping the content unaltered and -purpose any ignoring the certificate's
        // key usage.
        const hosttest::Command cms = hosttest::run(
            "OPENSSL_CONF=" + hosttest::sh(TestPki::opensslConf()) + " openssl cms -verify -binary -inform DER -in " +
            hosttest::sh(scratch_ / "sig.der") + " -content " + hosttest::sh(scratch_ / "covered.bin") + " -CAfile " +
            hosttest::sh(TestPki::path("ca-chain.pem")) + " -purpose any -out /dev/null");
        EXPECT_EQ(cms.exitCode, 0) << signedFile << ": " << cms.output;
    }

    Scratch scratch_;
    EnvChanges env_;
};

TEST_F(EndToEnd, SignsAFolderWithTheStampAndATimeStampThenVerifiesIt) {
    document("Договор №1.pdf");
    document("b.pdf");
    const fs::path in = scratch_ / "in";
    // Two more inputs come from other producers, one with object streams and one linearized, so
    // the signer meets other file layouts.
    hosttest::produce(hosttest::kProducers[1], scratch_.path(), in / "c.pdf");  // object streams
    hosttest::produce(hosttest::kProducers[2], scratch_.path(), in / "d.pdf");  // linearized
    // The names in the order the run takes them, as the console output and the log show: byte
    // order puts the Cyrillic name last.
    const std::vector<std::string> docs{"b.pdf", "c.pdf", "d.pdf", "Договор №1.pdf"};

    // The -e before the command precedes sign, and the expected stderr then ends with an [Error:
    // ...] line; the -e after it names the error folder.
    const ProgramResult r = util({"-e",
                                  "sign",
                                  "-i",
                                  path("in"),
                                  "-o",
                                  path("out"),
                                  "-e",
                                  path("err"),
                                  "-r",
                                  path("logs"),
                                  "-c",
                                  TestPki::path("ee-2012-256.cer").string(),
                                  "-C",
                                  "-F",
                                  "t",
                                  "-u",
                                  TestPki::url("ZV_TSA_URL"),
                                  "-A",
                                  "law",
                                  "--logo",
                                  ZV_DEMO_LOGO,
                                  "-R",
                                  "Согласовано",
                                  "-L",
                                  "Москва",
                                  "-I",
                                  "signer@example.org"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out,
              "\nTotal documents: 4\n\nDocument: 1 b.pdf ...  OK\n\nDocument: 2 c.pdf ...  OK\n"
              "\nDocument: 3 d.pdf ...  OK\n\nDocument: 4 Договор №1.pdf ...  OK\n");
    EXPECT_EQ(r.err, "[Error: 0x       0]\n");
    std::vector<std::string> expected;
    // Each document leaves two log lines, its name and then its result.
    for (const auto& d : docs) expected.insert(expected.end(), {d, kSigned});
    EXPECT_EQ(logLines(onlyFile(scratch_ / "logs")), expected);
    EXPECT_EQ(names(scratch_ / "out"), docs);
    // No document failed, so the error folder holds nothing.
    EXPECT_EQ(names(scratch_ / "err"), std::vector<std::string>{});
    for (const auto& d : docs) expectSignedCopyOf(scratch_ / "out" / d, in / d);
    EXPECT_EQ(readFile(in / "b.pdf"), hosttest::handmadePdf(1)) << "a source was modified";

    // The signed folder verifies with the signer and the CAdES-T form
    // required; the verified copies are the signed files.
    const ProgramResult v = util({"verify", "-i", path("out"), "-o", path("verified"), "-r", path("vlogs"), "-c",
                                  TestPki::path("ee-2012-256.cer").string(), "-C", "-F", "t"});
    ASSERT_EQ(v.status, 0) << v.out << v.err;
    expected.clear();
    for (const auto& d : docs) expected.insert(expected.end(), {d, kVerified});
    EXPECT_EQ(logLines(logFile(scratch_ / "vlogs")), expected);
    // The verified copies equal the signed files byte for byte.
    for (const auto& d : docs) EXPECT_EQ(readFile(scratch_ / "verified" / d), readFile(scratch_ / "out" / d));

    // Another signer required: the first document fails and stops the run
    // with the script's message in the log (NTE_FAIL, exit 125).
    const ProgramResult other = util({"-e", "v", "-i", path("out"), "-r", path("wrong"), "-e", path("verr"), "-c",
                                      TestPki::path("ee-2012-512.cer").string()});
    EXPECT_EQ(other.status, 125);
    EXPECT_EQ(other.err, "Exception: 0x80090020 " + text(0x80090020) + "\n[Error: 0x80090020]\n");
    const auto lines = logLines(logFile(scratch_ / "wrong"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "b.pdf");
    // rfind at position 0 checks only that the line starts with the failure marker.
    EXPECT_EQ(lines[1].rfind("[-] ", 0), 0u) << lines[1];
    // The failed document is copied into the error folder.
    EXPECT_EQ(names(scratch_ / "verr"), std::vector<std::string>{"b.pdf"});
}

TEST_F(EndToEnd, PageGivenInHexPlacesTheStampOnThatPage) {
    document("two.pdf", 2);
    // "s" is taken for sign here, and the page number is given in hex.
    const ProgramResult r =
        util({"s", "-i", path("in"), "-o", path("out"), "-r", path("logs"), "-c",
              TestPki::path("ee-2012-256.cer").string(), "-A", "law", "--page", "0x2", "--X", "50", "--Y", "60"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // One count per page: the stamp lands on the second page and nowhere else.
    EXPECT_EQ(signatureWidgetsPerPage(scratch_ / "out" / "two.pdf"), (std::vector<int>{0, 1}));
    expectSignedCopyOf(scratch_ / "out" / "two.pdf", scratch_ / "in" / "two.pdf");
}

TEST_F(EndToEnd, BadDocumentsAreSortedOutAndNothingIsLost) {
    document("good.pdf");
    writeFile(scratch_ / "in" / "garbage.pdf", "this is not a PDF document\n");
    // Four entries the run cannot sign: text that is no PDF, a folder, a symlink whose target is
    // missing and a named pipe, which must not block the run.
    fs::create_directory(scratch_ / "in" / "folder.pdf");
    fs::create_symlink(scratch_ / "gone.pdf", scratch_ / "in" / "missing.pdf");
    ASSERT_EQ(::mkfifo((scratch_ / "in" / "pipe.pdf").c_str(), 0600), 0);
    // -E keeps the run going past each failure, so every entry is reported.
    const ProgramResult r = util({"sign", "-E", "-i", path("in"), "-o", path("out"), "-e", path("err"), "-r",
                                  path("logs"), "-c", TestPki::path("ee-2012-256.cer").string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string outFolder = path("out") + "/";
    const std::string unreadable = "[-] Не удалось прочитать документ: ";
    // folder.pdf appears by name with no result line after it, while each other entry carries its
    // own message and code.
    EXPECT_EQ(logLines(onlyFile(scratch_ / "logs")),
              (std::vector<std::string>{"folder.pdf", "garbage.pdf", "[-] " + text(110), "good.pdf", kSigned,
                                        "missing.pdf", unreadable + text(2), "pipe.pdf", unreadable + text(5)}));
    EXPECT_EQ(names(scratch_ / "out"), std::vector<std::string>{"good.pdf"});
    // Only the document that was read and failed is copied to the error folder; the unreadable
    // entries are not.
    EXPECT_EQ(names(scratch_ / "err"), std::vector<std::string>{"garbage.pdf"});
    EXPECT_EQ(readFile(scratch_ / "in" / "garbage.pdf"), "this is not a PDF document\n");
    EXPECT_EQ(readFile(scratch_ / "err" / "garbage.pdf"), "this is not a PDF document\n");
    // folder.pdf is announced but gets no result, and the document counter stays at 1 for
    // garbage.pdf.
    EXPECT_NE(r.out.find("Document: 1 folder.pdf ... \nDocument: 1 garbage.pdf ...  Failed\n"), std::string::npos)
        << r.out;
}

TEST_F(EndToEnd, ReadOnlyOutputFolderStopsAtTheFirstDocumentWithItsCode) {
    document("a.pdf");
    document("b.pdf");
    fs::create_directory(scratch_ / "out");
    // Root writes anywhere a mode allows nothing; the immutable attribute
    // stops it too, where the file system has one.
    bool immutable = false;
    if (::geteuid() == 0) {
        // chattr succeeds only where the file system has the attribute; otherwise the case cannot
        // be built and the test is skipped.
        immutable = hosttest::run("chattr +i " + hosttest::sh(scratch_ / "out")).exitCode == 0;
        if (!immutable) GTEST_SKIP() << "no way to make a folder read-only for root here";
    } else {
        // Without write permission the owner can still list and enter the folder, but cannot add
        // files.
        fs::permissions(scratch_ / "out", fs::perms::owner_read | fs::perms::owner_exec);
    }
    const ProgramResult r = util({"sign", "-i", path("in"), "-o", path("out"), "-e", path("err"), "-r", path("logs"),
                                  "-c", TestPki::path("ee-2012-256.cer").string()});
    // Writing is restored before any check, so a failing expectation cannot leave a folder the
    // scratch cleanup is unable to empty.
    if (immutable) hosttest::run("chattr -i " + hosttest::sh(scratch_ / "out"));
    fs::permissions(scratch_ / "out", fs::perms::owner_all);
    // The status is the code itself, 5 being below 125; no -e precedes the command, so stderr has
    // no [Error: ...] line.
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.err, "Exception: 0x       5 " + text(5) + "\n");
    // Only a.pdf is tried, and the log names the output folder with its trailing slash.
    EXPECT_EQ(logLines(onlyFile(scratch_ / "logs")),
              (std::vector<std::string>{"a.pdf", "[-] Директория с подписанными файлами (" + path("out") +
                                                     "/) недоступна для записи: " + text(5)}));
    EXPECT_EQ(names(scratch_ / "err"), std::vector<std::string>{"a.pdf"});
    // Both sources remain in the input folder.
    EXPECT_EQ(names(scratch_ / "in"), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

// A log that cannot be written (the file-size limit stands for a full disk)
// ends the run as an unknown failure; no unsigned copy is left among the
// signed documents and every source is still there.
TEST_F(EndToEnd, LogOnAFullDiskEndsTheRunAndLosesNothing) {
    // Long names fill the log fast; the limit leaves room for the settings'
    // shared memory (32 KiB), so the plug-in loads and every document fails
    // for want of the certificate's key.
    const std::string padding(180, 'x');
    // 300 names of 191 characters each.
    for (int i = 0; i < 300; ++i) document("doc" + std::to_string(1000 + i) + padding + ".pdf");
    // Warm up: the settings and the store exist before the limit applies.
    ASSERT_EQ(util({"v", "-i", path("in"), "-E", "-r", path("warm")}).status, 0);
    // bash ignores SIGXFSZ, so a write past the limit fails with an error instead of killing the
    // program, limits files to 64 blocks of 1024 bytes, the bound checked below, and execs the
    // program with its arguments, $0 being the program path.
    const ProgramResult r = util({"sign", "-E", "-i", path("in"), "-o", path("out"), "-e", path("err"), "-r",
                                  path("logs"), "-c", TestPki::path("ee-2012-512.cer").string()},
                                 {}, {"/bin/bash", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\""});
    // The failed log write ends the run with status 1 and the generic message.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "Unknown Exception\n");
    // The ee-2012-512 key is not in this test's store, so no document signs and the output folder
    // stays empty.
    EXPECT_EQ(names(scratch_ / "out"), std::vector<std::string>{});
    EXPECT_EQ(names(scratch_ / "in").size(), 300u);
    EXPECT_EQ(readFile(scratch_ / "in" / ("doc1000" + padding + ".pdf")), hosttest::handmadePdf(1));
    EXPECT_LE(fs::file_size(onlyFile(scratch_ / "logs")), 64u * 1024);
    // More than ten failed documents were copied to the error folder before the run ended.
    EXPECT_GT(names(scratch_ / "err").size(), 10u);
}

TEST_F(EndToEnd, PinFromTheEnvironmentOpensTheKeyAndIsNeverShown) {
    // The PIN file's content is used as read, with nothing trimmed, both for the import and for
    // the run.
    const std::string pin = TestPki::read("pin.txt");
    store({"import", TestPki::path("ee-pin.cer").string(), "--key", TestPki::path("ee-pin.key.pem").string(),
           "--pin-env", "ZV_TEST_PIN"},
          {{"ZV_TEST_PIN", pin}});
    document("a.pdf");
    const std::vector<std::string> args{"sign",
                                        "-i",
                                        path("in"),
                                        "-o",
                                        path("out"),
                                        "-e",
                                        path("err"),
                                        "-r",
                                        path("logs"),
                                        "-c",
                                        TestPki::path("ee-pin.cer").string()};
    // The same arguments fail without ZVPDF_PIN and sign with it, so the key opens only with the
    // PIN.
    const ProgramResult without = util(args);
    EXPECT_NE(without.status, 0) << "signed without the PIN";
    const ProgramResult with = util(args, {{"ZVPDF_PIN", pin}});
    EXPECT_EQ(with.status, 0) << with.err;
    expectSignedCopyOf(scratch_ / "out" / "a.pdf", scratch_ / "in" / "a.pdf");
    // Neither a log nor the output of either run may hold the PIN.
    for (const auto& e : fs::directory_iterator(scratch_ / "logs"))
        EXPECT_EQ(readFile(e.path()).find(pin), std::string::npos) << "the PIN is in the log";
    for (const auto* output : {&with.out, &with.err, &without.out, &without.err})
        EXPECT_EQ(output->find(pin), std::string::npos);
}

// --- hostile settings and key files -------------------------------------------

// Bounds every run of the table: a program that waits on a named pipe is
// killed (status 137) instead of hanging the test.
const std::vector<std::string> kBounded{"/usr/bin/timeout", "-k", "5", "120"};

// One setup case: label selects the damage done before the run.
struct Hostile {
    const char* label;
    bool signs;             // the run still signs (else it fails, at once)
    const char* namedFile;  // stderr names this file: "hive", "link", "key" or none
};

// gtest prints a parameter through PrintTo, so failure messages name the case by its label.
void PrintTo(const Hostile& h, std::ostream* out) { *out << h.label; }

// Damage to the hive or a changed language still lets the run sign; a named pipe in place of the
// key link or the key file makes it fail.
const Hostile kHostile[] = {
    {"DamagedHive", true, "hive"},        {"LanguageDE", true, nullptr},          {"HiveIsANamedPipe", true, "hive"},
    {"HiveIsASymlinkLoop", true, "hive"}, {"KeyLinkIsANamedPipe", false, "link"}, {"KeyFileIsANamedPipe", false, "key"},
};

class HostileSetup : public EndToEnd, public ::testing::WithParamInterface<Hostile> {
protected:
    // The file each hive case damages, replaces or links; it is removed before every case.
    fs::path hive() const { return scratch_ / "user.db"; }
    // The key lives under the scratch folder so that a case may replace it with a pipe.
    fs::path keyCopy() const { return scratch_ / "keys" / "signer.key.pem"; }
    // Stores Language through the reg program, failing the test on a non-zero status.
    void putLanguage(const std::string& tag) {
        const ProgramResult r =
            runProgram({ZV_REG_PROGRAM, "set", "Software\\Zarvena\\PDF", "Language", "sz", tag}, env_);
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_P(HostileSetup, WorksOnDefaultsOrFailsAtOnceNamingTheFile) {
    const Hostile& c = GetParam();
    const std::string label = c.label;
    // The signer's key is a copy of its own, so that the case can replace it.
    fs::create_directories(keyCopy().parent_path());
    fs::copy_file(TestPki::path("ee-2012-512.key.pem"), keyCopy());
    store({"import", TestPki::path("ee-2012-512.cer").string(), "--key", keyCopy().string()});
    // The store keeps a link file named by the certificate's thumbprint under its My folder; the
    // lambda supplies the certificate's DER for decoding.
    const fs::path link = scratch_ / "store" / "My" /
                          (zv::pki::Certificate::decode([] {
                               const std::string der = readFile(TestPki::path("ee-2012-512.cer"));
                               return std::vector<std::uint8_t>(der.begin(), der.end());
                           }())
                               .thumbprint() +
                           ".key");
    ASSERT_TRUE(fs::exists(link));

    // The store keeps the key where its link says.
    std::string linked = readFile(link);
    while (!linked.empty() && (linked.back() == '\n' || linked.back() == '\r')) linked.pop_back();
    // The link's content is file: followed by the key path, which keyFile takes.
    ASSERT_EQ(linked.rfind("file:", 0), 0u) << linked;
    const fs::path keyFile = linked.substr(5);
    // Every case starts with no hive file and then builds its own.
    fs::remove(hive());
    if (label == "DamagedHive") writeFile(hive(), std::string(4096, 'x'));
    if (label == "LanguageDE") putLanguage("DE");
    if (label == "HiveIsANamedPipe") {
        ASSERT_EQ(::mkfifo(hive().c_str(), 0600), 0);
    }
    if (label == "HiveIsASymlinkLoop") {
        // hive and loop.db point at each other, so resolving either never ends.
        fs::create_symlink(scratch_ / "loop.db", hive());
        fs::create_symlink(hive(), scratch_ / "loop.db");
    }
    if (label == "KeyLinkIsANamedPipe") {
        // The link is replaced by a pipe of the same name, which an open for reading would wait
        // on.
        fs::remove(link);
        ASSERT_EQ(::mkfifo(link.c_str(), 0600), 0);
    }
    if (label == "KeyFileIsANamedPipe") {
        fs::remove(keyFile);
        ASSERT_EQ(::mkfifo(keyFile.c_str(), 0600), 0);
    }

    document("a.pdf");
    const ProgramResult r = util({"sign", "-i", path("in"), "-o", path("out"), "-e", path("err"), "-r", path("logs"),
                                  "-c", TestPki::path("ee-2012-512.cer").string()},
                                 {}, kBounded);
    // timeout(1) answers 124 when it had to stop the program, 137 when it
    // had to kill it.
    ASSERT_TRUE(r.status != 124 && r.status < 126) << "the run hung or was killed: " << r.status << " " << r.err;
    // A failing case must leave no signed copy and the source untouched.
    if (c.signs) {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        expectSignedCopyOf(scratch_ / "out" / "a.pdf", scratch_ / "in" / "a.pdf");
    } else {
        EXPECT_NE(r.status, 0) << r.out << r.err;
        EXPECT_EQ(names(scratch_ / "out"), std::vector<std::string>{});
        EXPECT_EQ(readFile(scratch_ / "in" / "a.pdf"), hosttest::handmadePdf(1));
    }
    if (c.namedFile != nullptr) {
        // namedFile picks which path stderr must contain.
        const std::string named = std::string(c.namedFile) == "hive"   ? hive().string()
                                  : std::string(c.namedFile) == "link" ? link.string()
                                                                       : keyFile.string();
        EXPECT_NE(r.err.find(named), std::string::npos) << "stderr does not name " << named << ":\n" << r.err;
    }
    // The run must keep the value the user stored, not replace it with its own.
    if (label == "LanguageDE") {
        const ProgramResult stored = runProgram({ZV_REG_PROGRAM, "get", "Software\\Zarvena\\PDF", "Language"}, env_);
        EXPECT_NE(stored.out.find("DE"), std::string::npos) << "the user's value was overwritten: " << stored.out;
    }
}

// The generated test names end with the case's label.
INSTANTIATE_TEST_SUITE_P(Cases, HostileSetup, ::testing::ValuesIn(kHostile),
                         [](const auto& param) { return std::string(param.param.label); });

// --- the signer's certificate and the PIN -----------------------------------------

TEST_F(EndToEnd, ExpiredSignerIsRefusedBeforeAnyDocument) {
    // The expired certificate and its key go into the store, so only the validity check can refuse
    // it.
    store({"import", TestPki::path("ee-expired.cer").string(), "--key", TestPki::path("ee-expired.key.pem").string()});
    document("a.pdf");
    const ProgramResult r = util({"-e", "sign", "-i", path("in"), "-o", path("out"), "-e", path("err"), "-r",
                                  path("logs"), "-c", TestPki::path("ee-expired.cer").string()});
    // Refusal comes with status 125 and a message naming the certificate's validity start.
    EXPECT_EQ(r.status, 125) << r.err;
    EXPECT_NE(r.err.find("Срок действия сертификата подписи истек: сертификат действителен с "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("[Error: 0x800B0101]"), std::string::npos) << r.err;
    // Nothing reaches standard output, the output folder or the logs, since the check precedes the
    // first document; the error folder may exist but holds nothing.
    EXPECT_EQ(r.out, "") << "a document was announced";
    EXPECT_EQ(names(scratch_ / "out"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(scratch_ / "err") && !names(scratch_ / "err").empty());
    EXPECT_FALSE(fs::exists(scratch_ / "logs") && !names(scratch_ / "logs").empty()) << "a log was written";
}

// Runs with the ee-pin key, imported with its PIN from a trimmed pin.txt, and one document to
// sign.
class PinRoad : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        pin_ = TestPki::read("pin.txt");
        while (!pin_.empty() && (pin_.back() == '\n' || pin_.back() == '\r')) pin_.pop_back();
        store({"import", TestPki::path("ee-pin.cer").string(), "--key", TestPki::path("ee-pin.key.pem").string(),
               "--pin-env", "ZV_TEST_PIN"},
              {{"ZV_TEST_PIN", pin_}});
        document("a.pdf");
    }
    // Unlike util(), returns the whole argv with the program first, for runProgram and
    // startProgram to run with their own environment or terminal.
    std::vector<std::string> signArgs(std::vector<std::string> extra = {}) const {
        std::vector<std::string> argv{ZV_UTIL_PROGRAM,
                                      "sign",
                                      "-i",
                                      path("in"),
                                      "-o",
                                      path("out"),
                                      "-e",
                                      path("err"),
                                      "-r",
                                      path("logs"),
                                      "-c",
                                      TestPki::path("ee-pin.cer").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }
    std::string pin_;
};

// While the program signs (held up by a time-stamp service that accepts
// and does not answer), its environment block no longer holds the PIN and
// it cannot leave a core file.
TEST_F(PinRoad, EnvironmentPinIsWipedWhileTheRunGoesOn) {
    // A loopback listener bound to port 0 gets a free port from the kernel, which getsockname
    // reads for the URL; it accepts connections but never answers.
    Zarvena::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/tsa";

    EnvChanges env = env_;
    env["ZVPDF_PIN"] = pin_;
    // startProgram returns at once, leaving the child running.
    const StartedProgram child = startProgram(signArgs({"-C", "-F", "t", "-u", url}), env);
    // The request for the time stamp comes after the key signed.
    pollfd ready{listener.get(), POLLIN, 0};
    // A pending connection within 60 s means the program has reached the time-stamp request, the
    // point at which its environment is read.
    const bool asked = ::poll(&ready, 1, 60000) == 1;
    std::string environment, limits;
    if (asked) {
        // The child's environment block and limits are read while it waits on the request.
        environment = readFile("/proc/" + std::to_string(child.pid) + "/environ");
        limits = readFile("/proc/" + std::to_string(child.pid) + "/limits");
    }
    listener.reset();  // the service goes away: the run fails at once
    ::kill(child.pid, SIGKILL);
    // The child is killed and reaped before the assertions, so a failure cannot leave it running.
    finishProgram(child);
    ASSERT_TRUE(asked) << "the program never asked for a time stamp";
    ASSERT_FALSE(environment.empty());
    EXPECT_NE(environment.find("ZVPDF_STORE="), std::string::npos) << "not the program's environment";
    EXPECT_EQ(environment.find("ZVPDF_PIN"), std::string::npos) << "the variable is still in /proc/PID/environ";
    EXPECT_EQ(environment.find(pin_), std::string::npos) << "the PIN is still in /proc/PID/environ";
    const auto core = limits.find("Max core file size");
    ASSERT_NE(core, std::string::npos) << limits;
    // The line holds the soft and hard limits; " 0 " in it shows a zero core-size limit.
    const std::string line = limits.substr(core, limits.find('\n', core) - core);
    EXPECT_NE(line.find(" 0 "), std::string::npos) << line;
}

TEST_F(PinRoad, PinOnTheCommandLineSignsWithAWarning) {
    // runProgram takes the full argv from signArgs directly, not through util().
    const ProgramResult r = runProgram(signArgs({"--pin", pin_}), env_);
    EXPECT_EQ(r.status, 0) << r.err;
    // The warning goes to stderr without the PIN itself.
    EXPECT_NE(r.err.find("warning: a PIN given with --pin can be read by other users"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(pin_), std::string::npos);
    expectSignedCopyOf(scratch_ / "out" / "a.pdf", scratch_ / "in" / "a.pdf");
}

// No PIN given and a terminal on standard input: the program asks, the
// terminal shows nothing of what is typed, and the key opens.
TEST_F(PinRoad, PinTypedOnTheTerminalWithoutEcho) {
    int master = -1, slave = -1;
    char name[64] = {};
    // The pty's slave side becomes the program's standard input, so the program sees a terminal.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const Zarvena::UniqueFd masterFd(master), slaveFd(slave);
    // name is the slave's device path, handed to startProgram as the terminal.
    const StartedProgram child = startProgram(signArgs(), env_, {}, name);
    // Wait for the question, then type.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool asked = false;
    while (!asked && std::chrono::steady_clock::now() < deadline) {
        // The prompt is looked for in the child's stderr file, checked every 20 ms up to the 60 s
        // deadline.
        asked = fileText(child.errName).find("PIN-код ключа подписи: ") != std::string::npos;
        if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (asked) {
        // Echo goes off before the question is read; wait for it, then type.
        termios t{};
        // Typing before echo goes off would show the PIN, so the loop waits until ECHO is cleared
        // on the slave, within the same deadline.
        while (::tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string line = pin_ + "\n";
        ASSERT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    } else {
        ::kill(child.pid, SIGKILL);
    }
    // If the prompt never came the child was killed; finishProgram reaps it either way.
    const ProgramResult r = finishProgram(child);
    ASSERT_TRUE(asked) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    expectSignedCopyOf(scratch_ / "out" / "a.pdf", scratch_ / "in" / "a.pdf");
    std::string shown;
    char buffer[512];
    // What the terminal showed is drained from the master until 100 ms pass with nothing to read.
    pollfd ready{master, POLLIN, 0};
    while (::poll(&ready, 1, 100) == 1) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(shown.find(pin_), std::string::npos) << "the terminal echoed the PIN";
    // ECHO set again shows the terminal settings were put back once the PIN was read.
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u) << "echo stayed off";
}

}  // namespace
