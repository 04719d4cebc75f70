// zvpdfhost end to end: the program, the plug-in folder, exit statuses.

#include "SigningFixture.h"

using namespace hosttest;

namespace {

class HostToolTest : public ::testing::Test {
protected:
    // Runs the host program through the shell with a per-test user database and the test PKI's
    // OpenSSL configuration in its environment, the plug-in folder added after the caller's
    // arguments, and each path quoted by sh.
    Command tool(const std::string& args) {
        return run("ZVPDF_USER_HIVE=" + sh(scratch_ / "user.db") + " OPENSSL_CONF=" + sh(TestPki::opensslConf()) + " " +
                   sh(std::string(ZV_HOST_TOOL)) + " " + args + " --plugins " + sh(pluginFolder()));
    }
    Scratch scratch_;
};

// Signs with a certificate and an appearance, validates requiring that certificate (exit 0,
// Signature1 reported valid), then with --require-t, which this signature does not meet, so the
// exit is 1.
TEST_F(HostToolTest, SignsAndValidatesOneDocument) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    const std::string cert = sh(TestPki::path("ee-2012-256.cer"));
    Command c = tool("sign " + sh(file) + " --cert " + cert + " --reason Test --appearance " +
                     sh(std::string(R"({"pageNumber": "0","coords" : [50,150,250,50]})")));
    ASSERT_EQ(c.exitCode, 0) << c.output;
    c = tool("validate " + sh(file) + " --require-cert " + cert);
    EXPECT_EQ(c.exitCode, 0) << c.output;
    EXPECT_NE(c.output.find("Signature1 (Zarvena PDF): valid"), std::string::npos) << c.output;
    c = tool("validate " + sh(file) + " --require-t");
    EXPECT_EQ(c.exitCode, 1) << c.output;
}

// Exit 2 stands for misuse: an unknown command, sign without --cert, a missing file. Exit 1 stands
// for a refusal: pageNumber 3 on a one-page document, or validating a document with no signatures.
TEST_F(HostToolTest, ExitStatusesTellRefusalFromMisuse) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    EXPECT_EQ(tool("frobnicate " + sh(file)).exitCode, 2);
    EXPECT_EQ(tool("sign " + sh(file)).exitCode, 2);  // no certificate
    EXPECT_EQ(tool("validate " + sh(scratch_ / "missing.pdf")).exitCode, 2);
    const Command c = tool("sign " + sh(file) + " --cert " + sh(TestPki::path("ee-2012-256.cer")) + " --appearance " +
                           sh(std::string(R"({"pageNumber": "3","coords" : [1,2,3,0]})")));
    EXPECT_EQ(c.exitCode, 1);
    EXPECT_NE(c.output.find("out of range"), std::string::npos) << c.output;
    EXPECT_EQ(tool("validate " + sh(file)).exitCode, 1);  // no signatures
}

// A document certified with no changes allowed is refused by the tool too,
// in the language asked for, and stays as it was.
TEST_F(HostToolTest, CertifiedWithoutChangesIsRefusedInTheLanguageAskedFor) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf());
    const std::string sign = "sign " + sh(file) + " --cert " + sh(TestPki::path("ee-2012-256.cer"));
    // --certify 1 leaves the document certified so that every later signing is refused; the bytes
    // are kept to show each refusal leaves the file as it was.
    Command c = tool(sign + " --certify 1");
    ASSERT_EQ(c.exitCode, 0) << c.output;
    const std::string certified = readFile(file);
    struct Case {
        const char* option;
        const char* says;
    };
    for (const Case& k : {Case{"", "The document is certified with no changes allowed"},
                          Case{" --language en", "The document is certified with no changes allowed"},
                          Case{" --language ru", "Документ заверен без права изменений"}}) {
        c = tool(sign + k.option);
        EXPECT_EQ(c.exitCode, 1) << k.option << c.output;
        EXPECT_NE(c.output.find(k.says), std::string::npos) << k.option << c.output;
        EXPECT_EQ(readFile(file), certified) << k.option;
    }
    // A language the tool does not know is misuse, exit 2, not a refusal.
    EXPECT_EQ(tool(sign + " --language de").exitCode, 2);
}

}  // namespace
