// zvpdfutil signing with keys on a token: the certificate linked by
// 'zvpdfstore import --token', the key reached through the test token module
// (a PKCS #11 module over a folder), the PIN from ZVPDF_PIN. Each signature
// is checked with the openssl command line; a wrong PIN costs one try; a
// token pulled out mid-batch stops the run and loses nothing.

#include <gtest/gtest.h>
#include <unistd.h>
#include <qpdf/QPDF.hh>

#include "ProgramRun.h"
#include "ScratchSigner.h"
#include "batch/BatchTestSupport.h"
#include "host/HostTestSupport.h"
#include "pki/TestTokenFolder.h"
#include "support/TestPki.h"

using namespace utiltest;
using batchtest::logLines;
using batchtest::names;
using batchtest::onlyFile;
using batchtest::readFile;
using batchtest::Scratch;
using batchtest::writeFile;

namespace {

// The log line written after each document that is signed.
const std::string kSigned = "[+] Документ подписан.";

// The one signature of a signed PDF: its CMS and the bytes it covers.
struct CoveredSignature {
    std::string der;
    std::string covered;
};

// Scans every object for the first dictionary that has both /ByteRange and /Contents. /ByteRange
// holds offset, length, offset, length, and the covered bytes are the two spans joined: [0 1000
// 9000 500] gives bytes 0 to 999 followed by 9000 to 9499. If no such dictionary exists, or its
// range is not four numbers, an empty result comes back, and verifiedStructure reports that as an
// empty DER.
CoveredSignature signatureOf(const fs::path& file) {
    const std::string bytes = readFile(file);
    QPDF pdf;
    pdf.processFile(file.c_str());
    for (QPDFObjectHandle o : pdf.getAllObjects()) {
        if (!o.isDictionary() || !o.hasKey("/ByteRange") || !o.hasKey("/Contents")) continue;
        QPDFObjectHandle r = o.getKey("/ByteRange");
        std::vector<std::size_t> range;
        for (int i = 0; i < r.getArrayNItems(); ++i)
            range.push_back(static_cast<std::size_t>(r.getArrayItem(i).getIntValue()));
        if (range.size() != 4) break;
        return {o.getKey("/Contents").getStringValue(),
                bytes.substr(range[0], range[1]) + bytes.substr(range[2], range[3])};
    }
    return {};
}

class TokenEndToEnd : public ::testing::Test {
protected:
    // The test token module finds its folder through ZV_TEST_TOKEN_DIR. ZVPDF_PKCS11_MODULE is
    // unset so that signing must rely on the module named in the certificate's link. The root is
    // trusted and the CA imported into the CA store before any test runs.
    void SetUp() override {
        for (const auto* d : {"in", "home"}) fs::create_directories(scratch_ / d);
        env_ = scratchEnvironment(scratch_.path());
        env_["ZV_TEST_TOKEN_DIR"] = tokens_.root().string();
        env_["ZVPDF_PKCS11_MODULE"] = std::nullopt;
        runStore(env_, {"trust", TestPki::path("root.cer").string()});
        runStore(env_, {"import", TestPki::path("ca.cer").string(), "--store", "CA"});
    }

    // Entries in `extra` override the fixture's environment for this one call only. The store
    // command must succeed.
    void store(const std::vector<std::string>& arguments, EnvChanges extra = {}) {
        std::vector<std::string> argv{ZV_STORE_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EnvChanges env = env_;
        for (const auto& [k, v] : extra) env[k] = v;
        const ProgramResult r = runProgram(argv, env);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    // The certificate with its key on token-a; the link names the module,
    // so signing needs no ZVPDF_PKCS11_MODULE.
    void importFromToken(const std::string& id) {
        // The token serial ZVT0001 and the key id pick the certificate. The module path is given
        // only to the import, so a later signing run depends on the link alone.
        store({"import", "--token", "ZVT0001", "--id", id}, {{"ZVPDF_PKCS11_MODULE", TestTokenFolder::modulePath()}});
    }
    // Builds the environment the same way as store(), but returns the result unchecked so tests
    // can expect failures.
    ProgramResult util(const std::vector<std::string>& arguments, EnvChanges extra = {}) {
        std::vector<std::string> argv{ZV_UTIL_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EnvChanges env = env_;
        for (const auto& [k, v] : extra) env[k] = v;
        return runProgram(argv, env);
    }
    std::vector<std::string> signArgs(const std::string& certificate, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"sign",
                                      "-i",
                                      path("in"),
                                      "-o",
                                      path("out"),
                                      "-e",
                                      path("err"),
                                      "-r",
                                      path("logs"),
                                      "-c",
                                      TestPki::path(certificate).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    std::string path(const std::string& name) const { return (scratch_ / name).string(); }
    // Every document is the same one-page file, so sources are later compared against
    // handmadePdf(1).
    void document(const std::string& name) { writeFile(scratch_ / "in" / name, hosttest::handmadePdf(1)); }

    // openssl's view of the signature of a signed file: verified over its
    // byte range, and its structure printed.
    std::string verifiedStructure(const fs::path& signedFile) {
        const CoveredSignature s = signatureOf(signedFile);
        EXPECT_FALSE(s.der.empty()) << signedFile;
        writeFile(scratch_ / "covered.bin", s.covered);
        writeFile(scratch_ / "sig.der", s.der);
        const std::string conf = "OPENSSL_CONF=" + hosttest::sh(TestPki::opensslConf()) + " openssl cms ";
        const hosttest::Command cms =
            hosttest::run(conf + "-verify -binary -inform DER -in " + hosttest::sh(scratch_ / "sig.der") +
                          " -content " + hosttest::sh(scratch_ / "covered.bin") + " -CAfile " +
                          hosttest::sh(TestPki::path("ca-chain.pem")) + " -purpose any -out /dev/null");
        EXPECT_EQ(cms.exitCode, 0) << signedFile << ": " << cms.output;
        return hosttest::run(conf + "-cmsout -print -inform DER -in " + hosttest::sh(scratch_ / "sig.der")).output;
    }

    Scratch scratch_;
    TestTokenFolder tokens_;
    EnvChanges env_;
};

struct TokenSignCase {
    const char* name;
    const char* certificate;
    const char* id;
    // The format is either empty, for no timestamp options, or the value passed to -F.
    const char* format;  // "" CAdES-BES, "t", "xlt1"
};

// Makes gtest print a case by its name.
void PrintTo(const TokenSignCase& c, std::ostream* os) { *os << c.name; }

class TokenSigning : public TokenEndToEnd, public ::testing::WithParamInterface<TokenSignCase> {};

TEST_P(TokenSigning, SignsWithTheKeyOnTheToken) {
    const TokenSignCase& c = GetParam();
    importFromToken(c.id);
    document("a.pdf");
    document("b.pdf");
    std::vector<std::string> extra;
    // A non-empty format adds -C, -F with that format, and -u with the test PKI's TSA URL; an
    // empty format signs with none of these.
    if (*c.format != '\0') extra = {"-C", "-F", c.format, "-u", TestPki::url("ZV_TSA_URL")};
    const ProgramResult r = util(signArgs(c.certificate, extra), {{"ZVPDF_PIN", TestTokenFolder::pinA}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(logLines(onlyFile(scratch_ / "logs")), (std::vector<std::string>{"a.pdf", kSigned, "b.pdf", kSigned}));
    for (const char* doc : {"a.pdf", "b.pdf"}) {
        SCOPED_TRACE(doc);
        const std::string structure = verifiedStructure(scratch_ / "out" / doc);
        const bool timeStamped = *c.format != '\0';
        const bool xLong = std::string(c.format) == "xlt1";
        // A timestamp token attribute must appear exactly when a format was given. The
        // escTimeStamp attribute must appear only for xlt1.
        EXPECT_EQ(structure.find("id-smime-aa-timeStampToken") != std::string::npos, timeStamped) << structure;
        EXPECT_EQ(structure.find("id-smime-aa-ets-escTimeStamp") != std::string::npos, xLong) << structure;
    }
    // Signing with the right PIN leaves the token's tries at their full count of 3.
    EXPECT_EQ(tokens_.retriesLeft("token-a"), 3);
}

INSTANTIATE_TEST_SUITE_P(Formats, TokenSigning,
                         ::testing::Values(TokenSignCase{"Gost2001Bes", "ee-2001.cer", "01", ""},
                                           TokenSignCase{"Gost2012_256Bes", "ee-2012-256.cer", "02", ""},
                                           TokenSignCase{"Gost2012_512Bes", "ee-2012-512.cer", "03", ""},
                                           TokenSignCase{"Gost2001T", "ee-2001.cer", "01", "t"},
                                           TokenSignCase{"Gost2012_256T", "ee-2012-256.cer", "02", "t"},
                                           TokenSignCase{"Gost2012_512T", "ee-2012-512.cer", "03", "t"},
                                           TokenSignCase{"Gost2001XLongType1", "ee-2001.cer", "01", "xlt1"},
                                           TokenSignCase{"Gost2012_256XLongType1", "ee-2012-256.cer", "02", "xlt1"},
                                           TokenSignCase{"Gost2012_512XLongType1", "ee-2012-512.cer", "03", "xlt1"}),
                         [](const auto& param) { return std::string(param.param.name); });

// One login for the batch, whatever its length; the module finalised once
// at the end of each process that loaded it.
TEST_F(TokenEndToEnd, LogsInOncePerBatchAndFinalisesTheModuleOnce) {
    importFromToken("02");
    // The count is taken after the import, whose own process also loads the module, so only the
    // signing run adds to it.
    const int finalizedBefore = tokens_.finalized();
    for (const auto* d : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) document(d);
    const ProgramResult r = util(signArgs("ee-2012-256.cer"), {{"ZVPDF_PIN", TestTokenFolder::pinA}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(names(scratch_ / "out"), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf", "d.pdf"}));
    // One login for four documents: the session is shared across the whole batch.
    EXPECT_EQ(tokens_.logins("token-a"), 1);
    EXPECT_EQ(tokens_.finalized(), finalizedBefore + 1);
}

// Without ZVPDF_PKCS11_MODULE the modules come from p11-kit's configuration,
// here the user's own (XDG_CONFIG_HOME). p11-kit reads a user's configuration only
// for users other than root, so as root the listing runs as nobody.
TEST_F(TokenEndToEnd, FindsTheModuleThroughP11KitConfiguration) {
    EnvChanges env = env_;
    // Points p11-kit's user configuration at scratch/config, where zvtest.module names the test
    // module.
    env["XDG_CONFIG_HOME"] = (scratch_ / "config").string();
    const fs::path modules = scratch_ / "config/pkcs11/modules";
    fs::create_directories(modules);
    writeFile(modules / "zvtest.module", "module: " + TestTokenFolder::modulePath() + "\n");
    std::vector<std::string> argv{ZV_STORE_PROGRAM, "tokens"};
    // As root, the listing runs as uid and gid 65534 with no groups. To let that user read the
    // configuration, module file and token folders, others' permissions are added to the scratch
    // tree and to the token root's parent, recursively.
    if (::geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to run as another user";
        for (const fs::path& top : {scratch_.path(), tokens_.root().parent_path()}) {
            const auto open = fs::perms::others_all;
            fs::permissions(top, open, fs::perm_options::add);
            for (const auto& entry : fs::recursive_directory_iterator(top))
                fs::permissions(entry.path(), open, fs::perm_options::add);
        }
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const ProgramResult listed = runProgram(argv, env);
    ASSERT_EQ(listed.status, 0) << listed.out << listed.err;
    // The token must be found by its label, and its module listed under the configuration file's
    // name.
    EXPECT_NE(listed.out.find("ZV Test Token"), std::string::npos) << listed.out;
    // Named by its configuration file, as p11-kit names it.
    EXPECT_NE(listed.out.find("Module:        zvtest\n"), std::string::npos) << listed.out;
}

struct TokenFailureCase {
    const char* name;
    // A control file for the test module. retries holds the tries left, remove-after the number of
    // signatures before the token goes, and removed or no-gost-2012-512 matter only by being
    // present.
    const char* slotFile;  // written into token-a's folder before the run
    const char* content;
    const char* certificate;
    const char* id;
    const char* pin;
    const char* message;  // on stderr
};

void PrintTo(const TokenFailureCase& c, std::ostream* os) { *os << c.name; }

class TokenFailureMessages : public TokenEndToEnd, public ::testing::WithParamInterface<TokenFailureCase> {};

// zvpdfutil says which token and what happened, beside the code's text.
TEST_P(TokenFailureMessages, NameTheTokenAndWhatHappened) {
    const TokenFailureCase& c = GetParam();
    importFromToken(c.id);
    document("a.pdf");
    document("b.pdf");
    // The control file is written after the import, so it affects only the signing run.
    writeFile(tokens_.slot("token-a") / c.slotFile, c.content);
    const ProgramResult r = util(signArgs(c.certificate), {{"ZVPDF_PIN", c.pin}});
    // Both the specific message and the quoted token label must appear on stderr.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"ZV Test Token\""), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TokenFailureMessages,
    ::testing::Values(
        TokenFailureCase{"Absent", "removed", "\n", "ee-2012-256.cer", "02", TestTokenFolder::pinA, "is not inserted"},
        TokenFailureCase{"PinLocked", "retries", "0\n", "ee-2012-256.cer", "02", TestTokenFolder::pinA, "is locked"},
        TokenFailureCase{"WrongPinTriesLeft", "retries", "3\n", "ee-2012-256.cer", "02", "00000000",
                         "is wrong; the token counts its tries down"},
        TokenFailureCase{"WrongPinLastTry", "retries", "2\n", "ee-2012-256.cer", "02", "00000000",
                         "is wrong; one try is left before the token locks"},
        TokenFailureCase{"PinCountLow", "retries", "2\n", "ee-2012-256.cer", "02", TestTokenFolder::pinA,
                         "its tries are counted down"},
        TokenFailureCase{"MechanismMissing", "no-gost-2012-512", "\n", "ee-2012-512.cer", "03", TestTokenFolder::pinA,
                         "cannot sign with GOST R 34.10-2012 (512 bits) keys"},
        TokenFailureCase{"RemovedMidBatch", "remove-after", "1\n", "ee-2012-256.cer", "02", TestTokenFolder::pinA,
                         "was removed and is not inserted"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TokenEndToEnd, WrongPinIsTriedOnceForTheWholeBatch) {
    importFromToken("02");
    document("a.pdf");
    document("b.pdf");
    document("c.pdf");
    const ProgramResult wrong = util(signArgs("ee-2012-256.cer"), {{"ZVPDF_PIN", "00000000"}});
    EXPECT_NE(wrong.status, 0) << wrong.out << wrong.err;
    // The tries start at 3 and end at 2 after three documents, so the wrong PIN was presented once
    // for the batch.
    EXPECT_EQ(tokens_.retriesLeft("token-a"), 2) << "one try for the batch, not one per document";
    // After the failed run, out may be missing or empty, but must hold no document.
    EXPECT_FALSE(fs::exists(scratch_ / "out") && !names(scratch_ / "out").empty());
    EXPECT_EQ(names(scratch_ / "in"), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf"}));

    const ProgramResult right = util(signArgs("ee-2012-256.cer"), {{"ZVPDF_PIN", TestTokenFolder::pinA}});
    ASSERT_EQ(right.status, 0) << right.out << right.err;
    EXPECT_EQ(names(scratch_ / "out"), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
    EXPECT_EQ(tokens_.retriesLeft("token-a"), 3) << "the right PIN gives the tries back";
    // The right PIN restores the count to 3. Because this run found the count at 2, it must still
    // warn that tries are being counted down.
    EXPECT_NE(right.err.find("tries are counted down"), std::string::npos) << "no warning of the try spent:\n"
                                                                           << right.err;
}

TEST_F(TokenEndToEnd, TokenPulledOutMidBatchStopsTheRunAndLosesNothing) {
    importFromToken("03");
    const std::vector<std::string> docs{"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"};
    for (const auto& d : docs) document(d);
    // remove-after 2 lets two signatures through, after which the token reports itself gone.
    writeFile(tokens_.slot("token-a") / "remove-after", "2\n");
    const ProgramResult r = util(signArgs("ee-2012-512.cer"), {{"ZVPDF_PIN", TestTokenFolder::pinA}});
    EXPECT_NE(r.status, 0) << r.out << r.err;
    // The two signed before the token went are complete and verify; the
    // sources are all still there, untouched; the run did not go on.
    EXPECT_EQ(names(scratch_ / "out"), (std::vector<std::string>{"a.pdf", "b.pdf"}));
    for (const char* d : {"a.pdf", "b.pdf"}) verifiedStructure(scratch_ / "out" / d);
    EXPECT_EQ(names(scratch_ / "in"), docs);
    for (const auto& d : docs) EXPECT_EQ(readFile(scratch_ / "in" / d), hosttest::handmadePdf(1)) << d;
    const auto lines = logLines(onlyFile(scratch_ / "logs"));
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    // c.pdf finds no token; the run says it stopped there.
    ASSERT_EQ(lines.size(), 7u) << all << r.out << r.err;
    EXPECT_EQ(lines[4], "c.pdf");
    EXPECT_NE(lines[5].find("0x8010000C"), std::string::npos) << all;
    EXPECT_EQ(lines[6].rfind("[-] ", 0), 0u) << all;
    EXPECT_NE(r.err.find("0x8010000C"), std::string::npos) << r.err;
    // Removal spends no PIN tries: the count stays at 3.
    EXPECT_EQ(tokens_.retriesLeft("token-a"), 3);
}

}  // namespace
