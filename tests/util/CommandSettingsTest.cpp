// What the sign and verify commands make of their options, in process.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <variant>

#include "CertificateEncodings.h"
#include "batch/AutomationHost.h"
#include "batch/BatchError.h"
#include "batch/BatchTestSupport.h"
#include "batch/ConsoleObserver.h"
#include "batch/ScriptCalls.h"
#include "support/FileBytes.h"
#include "util/Console.h"
#include "util/SignCommand.h"
#include "util/VerifyCommand.h"
#include "zvlib/TextCodec.h"

using namespace utiltest;
using batchtest::Scratch;
using batchtest::writeFile;
using zv::batch::BatchSettings;

namespace {

// Turns the UTF-16 strings that BatchSettings holds into UTF-8, so they compare with the literals
// and paths of the tests.
std::string utf8(const std::u16string& s) { return Zarvena::text::utf16ToUtf8(s); }

// Reads a whole file as bytes, in the form BatchSettings keeps the certificate, so it can be
// compared with Cert.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    const std::string bytes = testsupport::readFile(path);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

class CommandSettings : public ::testing::Test {
protected:
    // Every test gets an input folder holding one PDF, a certificate file and a JPEG logo; the PIN
    // variable is removed so that a value from the test's own environment cannot reach the parsed
    // settings.
    void SetUp() override {
        std::filesystem::create_directories(scratch_ / "in");
        writeFile(scratch_ / "in" / "a.pdf", "%PDF-1.4\n");
        writeFile(scratch_ / "cert.cer", selfSignedCertificate());
        writeFile(scratch_ / "logo.jpg", "\xFF\xD8\xFF\xE0 jpeg");
        ::unsetenv(zv::util::kPinVariable);
    }
    // Removes the PIN variable again, since a test may leave it set when an expectation fails
    // midway.
    void TearDown() override { ::unsetenv(zv::util::kPinVariable); }

    // Parses `arguments` after the required ones and answers the settings.
    template <class CommandType>
    BatchSettings settings(std::vector<std::string> arguments, std::vector<std::string> required) {
        CommandType command;
        // The required options come first and the test's own follow them, so a test can add
        // options but never drops the input, output or certificate.
        required.insert(required.end(), arguments.begin(), arguments.end());
        std::ostringstream out, err;
        EXPECT_TRUE(command.parse(required, err)) << err.str();
        zv::util::Console console(out, err, zv::util::ConsoleEncoder(""));
        zv::batch::AutomationHost host;
        zv::util::CommandContext context{console, host};
        zv::batch::ConsoleObserver observer(out);
        // result receives the status the command reports; these tests read only the returned
        // settings.
        std::uint32_t result = 0;
        const auto s = command.settings(context, observer, result);
        EXPECT_TRUE(s) << err.str();
        EXPECT_FALSE(host.started()) << "the host is not needed before the batch";
        // A failed parse or settings step is recorded without stopping the test; default
        // BatchSettings then come back, and the field checks fail on their own.
        return s ? *s : BatchSettings{};
    }
    // Sign needs an input folder, an output folder and a certificate; the output folder need not
    // exist beforehand, as FoldersTextsAndFlags shows it being created.
    BatchSettings sign(std::vector<std::string> arguments) {
        return settings<zv::util::SignCommand>(
            std::move(arguments), {"-i", (scratch_ / "in").string(), "-o", (scratch_ / "out").string(), "-c",
                                   (scratch_ / "cert.cer").string()});
    }
    // Verify needs only the input folder.
    BatchSettings verify(std::vector<std::string> arguments) {
        return settings<zv::util::VerifyCommand>(std::move(arguments), {"-i", (scratch_ / "in").string()});
    }

    Scratch scratch_;
};

// -C with a URL gives 93 both with -F x and with no -F, and 5 with format t; without -C the format
// is ignored and the default 1 stays.
TEST_F(CommandSettings, SignFormatsAndChoicesByUniquePrefix) {
    EXPECT_EQ(sign({}).CadesType, 1);
    EXPECT_EQ(sign({"-C", "-F", "x", "-u", "http://tsa"}).CadesType, 93);
    EXPECT_EQ(sign({"-C", "-u", "http://tsa"}).CadesType, 93);
    EXPECT_EQ(sign({"--cades", "--cades-format=t", "--url", "http://tsa"}).CadesType, 5);
    EXPECT_EQ(sign({"-F", "t"}).CadesType, 1) << "a format without --cades asks for no CAdES form";

    // 0x2 reads as hex, and the coordinate and size not given keep their defaults of 100, 200 and
    // 100; the Cyrillic template name must survive the UTF-16 round trip.
    const BatchSettings t = sign({"-A", "t", "--template-name", "Штамп", "--page", "0x2", "--X", "010"});
    EXPECT_EQ(t.AppearanceType, 8);
    EXPECT_EQ(t.PageNumber, 2);
    EXPECT_EQ(t.CoordX, 8) << "a leading 0 reads octal";
    EXPECT_EQ(t.CoordY, 100);
    EXPECT_EQ(t.AppearanceWidth, 200);
    EXPECT_EQ(t.AppearanceHeight, 100);
    EXPECT_EQ(utf8(t.AppearanceTemplate), "Штамп");

    // --appearance=law gives type 4 and keeps the logo path as given; with no -A the type is 2.
    const BatchSettings law = sign({"--appearance=law", "--logo", (scratch_ / "logo.jpg").string()});
    EXPECT_EQ(law.AppearanceType, 4);
    EXPECT_EQ(utf8(law.LogoPath), (scratch_ / "logo.jpg").string());
    EXPECT_EQ(sign({}).AppearanceType, 2);
}

// With --certify the --lock flag is dropped; Permissions comes from -P (f gives 2, comments gives
// 3, none gives 1), and the third sign-script argument is 3 when certified and 1 when only locked.
TEST_F(CommandSettings, CertifyIgnoresLockAndFollowsThePermissions) {
    const BatchSettings c = sign({"--certify", "--lock", "-P", "f"});
    EXPECT_EQ(c.IsCertified, 1);
    EXPECT_EQ(c.LockAfterSign, 0);
    EXPECT_EQ(c.Permissions, 2);
    EXPECT_EQ(std::get<std::int32_t>(zv::batch::signArguments(c)[2]), 3);
    EXPECT_EQ(sign({"--certify"}).Permissions, 1);
    EXPECT_EQ(sign({"--certify", "--perm", "comments"}).Permissions, 3);
    const BatchSettings l = sign({"--lock", "-P", "c"});
    EXPECT_EQ(l.LockAfterSign, 1);
    EXPECT_EQ(std::get<std::int32_t>(zv::batch::signArguments(l)[2]), 1);
}

// Besides the texts and flags, the settings step creates the output, log and error folders, none
// of which exist beforehand.
TEST_F(CommandSettings, FoldersTextsAndFlags) {
    const BatchSettings s = sign({"-r", (scratch_ / "logs").string(), "-e", (scratch_ / "err").string(), "-R",
                                  "Согласовано", "-L", "Москва", "-I", "a@b.c", "-E", "-w"});
    EXPECT_EQ(utf8(s.DirInForSign), (scratch_ / "in").string());
    EXPECT_TRUE(std::filesystem::is_directory(scratch_ / "out"));
    EXPECT_TRUE(std::filesystem::is_directory(scratch_ / "logs"));
    EXPECT_TRUE(std::filesystem::is_directory(scratch_ / "err"));
    EXPECT_EQ(utf8(s.Reason), "Согласовано");
    EXPECT_EQ(utf8(s.Location), "Москва");
    EXPECT_EQ(utf8(s.Contact), "a@b.c");
    EXPECT_EQ(s.IgnoreErrors, 1);
    EXPECT_EQ(s.RewriteFileOnSign, 1);
    EXPECT_EQ(s.Cert, fileBytes(scratch_ / "cert.cer")) << "the DER encoding of the certificate file";
    EXPECT_NE(s.Observer, nullptr);
}

// Each sign() call parses afresh, so the order of steps checks both that the variable is read and
// that it is removed afterwards: the final empty PIN shows that --pin=3333 also cleared the 2222
// set just before it.
TEST_F(CommandSettings, PinFromTheOptionElseFromTheEnvironmentWhichIsThenCleared) {
    EXPECT_EQ(utf8(sign({"-p", "1111"}).Pin), "1111");
    ::setenv(zv::util::kPinVariable, "2222", 1);
    EXPECT_EQ(utf8(sign({}).Pin), "2222");
    EXPECT_EQ(std::getenv(zv::util::kPinVariable), nullptr) << "the PIN stays in the environment";
    ::setenv(zv::util::kPinVariable, "2222", 1);
    EXPECT_EQ(utf8(sign({"--pin=3333"}).Pin), "3333");
    EXPECT_EQ(utf8(sign({}).Pin), "");
}

// With no -c, verify accepts any signer (VerifyAll 1, no certificate, CadesType 1); given a
// certificate it requires that signer, and -C -F t, --req-certified, -w and -E map to their
// fields, the -o folder being created.
TEST_F(CommandSettings, VerifyRequirements) {
    const BatchSettings all = verify({});
    EXPECT_EQ(all.VerifyAll, 1);
    EXPECT_TRUE(all.Cert.empty());
    EXPECT_EQ(all.CadesType, 1);
    const BatchSettings one = verify({"-c", (scratch_ / "cert.cer").string(), "-C", "-F", "t", "--req-certified", "-o",
                                      (scratch_ / "ok").string(), "-w", "-E"});
    EXPECT_EQ(one.VerifyAll, 0);
    EXPECT_EQ(one.Cert, fileBytes(scratch_ / "cert.cer"));
    EXPECT_EQ(one.CadesType, 5);
    EXPECT_EQ(one.IsCertified, 1);
    EXPECT_EQ(one.RewriteFileOnVerify, 1);
    EXPECT_EQ(one.IgnoreErrors, 1);
    EXPECT_TRUE(std::filesystem::is_directory(scratch_ / "ok"));
    // --req-cades alone gives the same code as -C without a format.
    EXPECT_EQ(verify({"--req-cades"}).CadesType, 93);
}

}  // namespace
