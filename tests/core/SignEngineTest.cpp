// The signing engine's rules: states and invalid use, key access and PINs,
// which CAdES form contacts which service and how their failures are
// reported, and the reserved size.

#include <fcntl.h>

#include <functional>
#include <iterator>

#include "SignTestSupport.h"
#include "contracts/MessageCodes.h"
#include "core/SignEngine.h"
#include "pki/keys/PinPrompt.h"
#include "zvlib/LastError.h"
#include "zvlib/WinError.h"

namespace signtest {
namespace {

namespace win = Zarvena::win;
using zv::core::MsgInvalidParameter;
using zv::core::MsgKeyContainer;
using zv::core::MsgNotGostCertificate;
using zv::core::MsgSignatureFailed;
using zv::core::MsgSignatureTooLong;

// Appends /tsa to the address in dead-url.txt; the tests use it as a service that fails on
// contact.
std::string deadUrl() { return pkiText("dead-url.txt") + "/tsa"; }

// Stores a DWORD product setting in the user hive through writeSetting; a failed ASSERT here
// returns from this helper only, not from the test.
void setDword(const char16_t* name, std::uint32_t value) {
    zv::core::Setting setting;
    setting.number = value;
    ASSERT_TRUE(zv::core::writeSetting(zv::core::kProductKey, name, setting, zv::core::SettingKind::Number));
}

// Everything the process writes to stdout and stderr while it lives.
class OutputCapture {
public:
    // Flushes C stdio first so output buffered earlier does not land in the file, keeps copies of
    // descriptors 1 and 2, then points both at the file.
    explicit OutputCapture(const fs::path& file) : file_(file) {
        std::fflush(nullptr);
        savedOut_ = ::dup(1);
        savedErr_ = ::dup(2);
        // Owner-only permissions, and any earlier capture in the file is truncated.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Call once, after all the output to capture: flushes, puts the saved descriptors back, closes
    // the copies and returns the whole file.
    std::string finish() {
        std::fflush(nullptr);
        ::dup2(savedOut_, 1);
        ::dup2(savedErr_, 2);
        ::close(savedOut_);
        ::close(savedErr_);
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    fs::path file_;
    int savedOut_ = -1;
    int savedErr_ = -1;
};

class SignEngine : public SignSandbox {
protected:
    // A context taken to `state` (0 created, 1 begun, 2 content complete, 3 finished).
    SignContext* contextAt(int state, CertificateHandle cert) {
        SignContext* context = nullptr;
        // Recorded so that TearDown destroys it even when a later check fails.
        EXPECT_TRUE(core().CreateSignContext(&context));
        contexts_.push_back(context);
        std::int32_t mc = 0;
        const std::uint8_t byte = 1;
        Zarvena::CBlob signature;
        if (state >= 1) {
            // Empty name, window 0 and interactive 0 with default options.
            EXPECT_EQ(core().BeginSign(cert, u"", 0, 0, {}, context, &mc), 0u);
        }
        if (state >= 2) {
            // One byte with the final flag 1, so the content is complete.
            EXPECT_EQ(core().UpdateSign(context, &byte, 1, 1, &mc), 0u);
        }
        if (state >= 3) {
            EXPECT_EQ(core().FinishSign(context, 1, &signature, &mc), 0u);
        }
        return context;
    }
    void TearDown() override {
        // Every context from contextAt must be destroyed successfully; the PIN prompt is reset so
        // one test's callback cannot reach the next.
        for (SignContext* c : contexts_) EXPECT_TRUE(core().DestroySignContext(c));
        zv::pki::setPinPrompt({});
        SignSandbox::TearDown();
    }
    std::vector<SignContext*> contexts_;
};

// finishWith hands the limit to finishSign through reservedSize, a plain function pointer that
// cannot capture.
std::uint32_t reservedForTest = 0;
std::uint32_t reservedSize() { return reservedForTest; }

}  // namespace

TEST_F(SignEngine, InvalidUseIsRefusedWithCode120) {
    installMine("ee-2012-256");
    CertificateHandle cert = handleOf("ee-2012-256");
    SignContext* fresh = contextAt(0, cert);
    SignContext* open = contextAt(1, cert);
    SignContext* complete = contextAt(2, cert);
    SignContext* finished = contextAt(3, cert);
    const std::uint8_t data[4] = {1, 2, 3, 4};
    Zarvena::CBlob signature;

    struct Case {
        const char* what;
        std::function<std::uint32_t(std::int32_t*)> call;
    };
    // Each call breaks one precondition: a null argument, or a context in the wrong state for that
    // call.
    const Case cases[] = {
        {"BeginSign, null certificate", [&](auto mc) { return core().BeginSign(nullptr, u"", 0, 0, {}, fresh, mc); }},
        {"BeginSign, null context", [&](auto mc) { return core().BeginSign(cert, u"", 0, 0, {}, nullptr, mc); }},
        {"BeginSign twice", [&](auto mc) { return core().BeginSign(cert, u"", 0, 0, {}, open, mc); }},
        {"UpdateSign, null context", [&](auto mc) { return core().UpdateSign(nullptr, data, 4, 0, mc); }},
        {"UpdateSign, null data", [&](auto mc) { return core().UpdateSign(open, nullptr, 0, 1, mc); }},
        {"UpdateSign before BeginSign", [&](auto mc) { return core().UpdateSign(fresh, data, 4, 1, mc); }},
        {"UpdateSign after FinishSign", [&](auto mc) { return core().UpdateSign(finished, data, 4, 1, mc); }},
        {"FinishSign, null context", [&](auto mc) { return core().FinishSign(nullptr, 1, &signature, mc); }},
        {"FinishSign, null signature", [&](auto mc) { return core().FinishSign(complete, 1, nullptr, mc); }},
        {"FinishSign before BeginSign", [&](auto mc) { return core().FinishSign(fresh, 1, &signature, mc); }},
        {"FinishSign before the final piece", [&](auto mc) { return core().FinishSign(open, 1, &signature, mc); }},
        {"FinishSign twice", [&](auto mc) { return core().FinishSign(finished, 1, &signature, mc); }},
    };
    for (const Case& c : cases) {
        // Cleared before each call, so the check below shows that the call itself set it.
        Zarvena::setLastError(0);
        std::int32_t mc = 0;
        EXPECT_EQ(c.call(&mc), win::NTE_INVALID_PARAMETER) << c.what;
        EXPECT_EQ(mc, MsgInvalidParameter) << c.what;
        EXPECT_EQ(Zarvena::getLastError(), win::NTE_INVALID_PARAMETER) << c.what;
    }
    // None of the refused FinishSign calls wrote into signature.
    EXPECT_TRUE(signature.empty());
    // Destroying a null context is accepted.
    EXPECT_TRUE(core().DestroySignContext(nullptr));

    // The content is complete after the final piece: more is refused, not signed.
    std::int32_t mc = 0;
    // More content after the final piece fails as a signing error, not as invalid use.
    EXPECT_EQ(core().UpdateSign(complete, data, 4, 1, &mc), win::CRYPT_E_MSG_ERROR);
    EXPECT_EQ(mc, MsgSignatureFailed);
}

TEST_F(SignEngine, NonGostCertificateIsRefusedWith102) {
    installMine("ee-rsa");
    Zarvena::setLastError(0);
    const Signed s = sign(handleOf("ee-rsa"), 1, randomBytes(10));
    // The refusal also sets the thread's last error to the same code.
    EXPECT_EQ(s.result, win::NTE_BAD_ALGID);
    EXPECT_EQ(s.messageCode, MsgNotGostCertificate);
    EXPECT_EQ(Zarvena::getLastError(), win::NTE_BAD_ALGID);
}

TEST_F(SignEngine, PrivateKeyFailuresGive103AndNothingPrintsThePin) {
    installTrust();
    installMine("ee-pin");
    // Installed with false; this certificate is expected to fail with CRYPT_E_NO_KEY_PROPERTY
    // below.
    installMine("ee-nokey", false);
    const std::string pin = pkiText("pin.txt");
    const std::u16string rightPin = Zarvena::text::utf8ToUtf16(pin);
    const std::u16string wrongPin = u"87654321-wrong";
    const Bytes data = randomBytes(30000);

    // The capture spans all four signings, so a PIN printed by any of them, right or wrong, would
    // be caught.
    OutputCapture capture(dir_ / "output.txt");
    const Signed wrong = sign(handleOf("ee-pin"), 1, data, {}, wrongPin.c_str());
    const Signed none = sign(handleOf("ee-pin"), 1, data, {}, u"");
    const Signed noKey = sign(handleOf("ee-nokey"), 1, data, {}, rightPin.c_str());
    const Signed right = sign(handleOf("ee-pin"), 1, data, {}, rightPin.c_str());
    const std::string output = capture.finish();

    EXPECT_EQ(wrong.messageCode, MsgKeyContainer);
    EXPECT_EQ(wrong.result, win::SCARD_W_WRONG_CHV);
    EXPECT_EQ(none.messageCode, MsgKeyContainer);
    EXPECT_EQ(none.result, win::NTE_SILENT_CONTEXT) << "no PIN and no prompts allowed";
    EXPECT_EQ(noKey.messageCode, MsgKeyContainer);
    EXPECT_EQ(noKey.result, win::CRYPT_E_NO_KEY_PROPERTY);
    ASSERT_EQ(right.result, 0u);
    ASSERT_EQ(right.messageCode, 0);
    EXPECT_TRUE(cmsVerifies(right.signature.bytes(), data));

    // Searches both for the right PIN and for the digits of the wrong one.
    EXPECT_EQ(output.find(pin), std::string::npos) << output;
    EXPECT_EQ(output.find("87654321"), std::string::npos) << output;
}

TEST_F(SignEngine, PromptsOnlyWhenTheSettingOrTheCallerAllowsThem) {
    installMine("ee-pin");
    const std::u16string pin = Zarvena::text::utf8ToUtf16(pkiText("pin.txt"));
    struct Case {
        int showConfirmWnd;  // -1: not set
        std::uint8_t interactive;
        bool prompts;
    };
    // A prompt is allowed only when bShowConfirmWnd is exactly 1 or interactive is 1; a value of 2
    // allows none.
    const Case cases[] = {{-1, 0, false}, {1, 0, true}, {0, 1, true}, {2, 0, false}, {0, 0, false}};
    for (const Case& c : cases) {
        // Rows with -1 keep what the previous row stored; the first row runs with the setting
        // never written.
        if (c.showConfirmWnd >= 0) setDword(u"bShowConfirmWnd", static_cast<std::uint32_t>(c.showConfirmWnd));
        int asked = 0;
        std::uintptr_t parent = 0;
        // The callback counts calls, records the parent window and answers with the right PIN, so
        // any prompt leads to success.
        zv::pki::setPinPrompt([&](const zv::pki::PinPromptRequest& request) -> std::optional<std::u16string> {
            ++asked;
            parent = request.parentWindow;
            return pin;
        });
        SignContext* context = contextAt(0, nullptr);
        std::int32_t mc = 0;
        const std::uint32_t result = core().BeginSign(handleOf("ee-pin"), u"", 0x4242, c.interactive, {}, context, &mc);
        const std::string what =
            "bShowConfirmWnd " + std::to_string(c.showConfirmWnd) + ", interactive " + std::to_string(c.interactive);
        EXPECT_EQ(asked, c.prompts ? 1 : 0) << what;
        if (c.prompts) {
            EXPECT_EQ(result, 0u) << what;
            // The window value passed to BeginSign reaches the prompt unchanged.
            EXPECT_EQ(parent, 0x4242u) << what;
        } else {
            // Without a prompt and with an empty PIN, BeginSign fails as a silent context.
            EXPECT_EQ(result, win::NTE_SILENT_CONTEXT) << what;
            EXPECT_EQ(mc, MsgKeyContainer) << what;
        }
    }
}

TEST_F(SignEngine, OnlyFormsFiveAndNinetyThreeContactTheTimeStampService) {
    installMine("ee-2012-256");
    // A service that would fail at once if it were asked.
    const SignOptions dead = timeStampOptions(deadUrl());
    // Forms 0, 2, 7 and -1 are signed as BES, the same as form 1.
    for (const std::int32_t form : {1, 0, 2, 7, -1}) {
        const Signed s = sign(handleOf("ee-2012-256"), form, randomBytes(5000), dead);
        ASSERT_EQ(s.result, 0u) << form;
        ASSERT_EQ(s.messageCode, 0) << form;
        const CmsPtr cms = decodeCms(s.signature.bytes());
        ASSERT_TRUE(cms);
        EXPECT_TRUE(unsignedAttributes(cms.get()).empty()) << "form " << form << " gives CAdES-BES";
    }
}

TEST_F(SignEngine, TimeStampAndPathFailuresGive110AndNoSignature) {
    installTrust();
    for (const char* who : {"ee-2012-256", "ee-deadocsp"}) installMine(who);
    SignOptions authNoCredentials = timeStampOptions(TestPki::url("ZV_TSA_AUTH_URL"));
    SignOptions authWrongPassword = authNoCredentials;
    // Authentication switched on, with a user name and a wrong password.
    authWrongPassword.tspAuthentication = 1;
    authWrongPassword.tspUser = u"tsauser";
    authWrongPassword.tspPassword = u"not-the-password";
    SignOptions noService;  // useTsp 0: the address stays empty
    // The address is set but useTsp stays 0, so it counts as no address.
    noService.tspAddress = Zarvena::CWStringProxy(Zarvena::text::utf8ToUtf16(TestPki::url("ZV_TSA_URL")));

    struct Case {
        const char* what;
        const char* who;
        std::int32_t form;
        SignOptions options;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"no address, T", "ee-2012-256", 5, noService, win::TSP_E_NO_ADDRESS},
        {"no address, X Long", "ee-2012-256", 93, SignOptions{}, win::TSP_E_NO_ADDRESS},
        {"service down", "ee-2012-256", 5, timeStampOptions(deadUrl()), win::TSP_E_CONNECT},
        {"authentication wanted", "ee-2012-256", 5, authNoCredentials, win::TSP_E_AUTH},
        {"wrong password", "ee-2012-256", 5, authWrongPassword, win::TSP_E_AUTH},
        {"token for other data", "ee-2012-256", 5, timeStampOptions(TestPki::url("ZV_TSA_WRONG_URL")),
         win::TSP_E_IMPRINT_MISMATCH},
        {"request rejected", "ee-2012-256", 93, timeStampOptions(TestPki::url("ZV_TSA_REJECT_URL")),
         win::TSP_E_STATUS_REJECTED},
        // X Long Type 1 carries the revocation answers: without them no signature.
        {"revocation unreachable", "ee-deadocsp", 93, timeStampOptions(TestPki::url("ZV_TSA_URL")),
         win::CRYPT_E_REVOCATION_OFFLINE},
    };
    for (const Case& c : cases) {
        const Signed s = sign(handleOf(c.who), c.form, randomBytes(1000), c.options);
        EXPECT_EQ(s.result, c.code) << c.what;
        EXPECT_EQ(s.messageCode, MsgSignatureFailed) << c.what;
        // The failure code is also left as the thread's last error.
        EXPECT_EQ(Zarvena::getLastError(), c.code) << c.what;
        // A failed time stamp or path check leaves no signature at all.
        EXPECT_TRUE(s.signature.empty()) << c.what;
    }

    // The right credentials get the time stamp.
    SignOptions auth = authWrongPassword;
    // The same options with the password from tsa-pass.txt.
    auth.tspPassword = Zarvena::CWStringProxy(Zarvena::text::utf8ToUtf16(pkiText("tsa-pass.txt")));
    const Bytes data = randomBytes(1000);
    const Signed s = sign(handleOf("ee-2012-256"), 5, data, auth);
    ASSERT_EQ(s.result, 0u);
    ASSERT_EQ(s.messageCode, 0);
    EXPECT_TRUE(cmsVerifies(s.signature.bytes(), data));
}

TEST_F(SignEngine, SignatureSizeSettingHasAFloorOf51200) {
    std::uint32_t size = 0;
    ASSERT_TRUE(core().GetSignatureSize(&size));
    EXPECT_EQ(size, 51200u) << "missing";
    // Below 51200 is raised to 51200; at or above it is reserved as stored.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{40000, 51200}, {51200, 51200}, {70000, 70000}};
    for (const auto& [stored, reserved] : cases) {
        setDword(u"SignatureSize", stored);
        ASSERT_TRUE(core().GetSignatureSize(&size));
        EXPECT_EQ(size, reserved) << stored;
    }
}

TEST_F(SignEngine, ASignatureMustFitTheReservedSize) {
    installMine("ee-2012-256");
    const CertificateHandle cert = handleOf("ee-2012-256");
    // Builds a content-complete context, then finishes it through finishSign with reservedSize as
    // the size source, so each call can set its own limit.
    const auto finishWith = [&](std::uint32_t reserved, Signed& out) {
        SignContext* context = contextAt(2, cert);
        reservedForTest = reserved;
        Zarvena::setLastError(0);
        out.result = zv::core::finishSign(context, 1, &out.signature, &out.messageCode, &reservedSize);
    };
    Signed unlimited;
    // 0xFFFFFFFF lets any signature through and so gives its natural length.
    finishWith(0xFFFFFFFF, unlimited);
    ASSERT_EQ(unlimited.result, 0u);
    const std::uint32_t length = unlimited.signature.cbData();

    Signed exact;
    // A limit equal to that length passes, while one byte less fails below.
    finishWith(length, exact);
    EXPECT_EQ(exact.result, 0u);
    EXPECT_EQ(exact.messageCode, 0);
    EXPECT_EQ(exact.signature.cbData(), length);

    Signed tooLong;
    finishWith(length - 1, tooLong);
    EXPECT_EQ(tooLong.messageCode, MsgSignatureTooLong);
    EXPECT_EQ(tooLong.result, 0u) << "the thread's last error, here 0: the message code tells the failure";
    EXPECT_TRUE(tooLong.signature.empty());
}

}  // namespace signtest
