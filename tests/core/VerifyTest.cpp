// The verification engine through IPdfCore against the test PKI and its
// local services: our own CAdES signatures of every form, plain CMS
// signatures made by the openssl command line, chains with problems, the
// time-stamp token and hostile input.

#include <ctime>
#include <functional>

#include "VerifyTestSupport.h"
#include "zvlib/LastError.h"
#include "zvlib/WinError.h"

namespace verifytest {
namespace {

namespace win = Zarvena::win;

// The four fields every fully valid result shows in these tests, the same ones cadesOutcome gives
// for status 0 with true.
constexpr Fields kValid{7, 0xFFFF, 4, 14};

// Seconds between a local "YYYYMMDDHHMMSS" text and now.
long secondsFromNow(const std::string& text) {
    std::tm tm{};
    // A text that is not exactly 14 characters or does not parse gives 2^30 seconds. That is far
    // beyond any tolerance the callers check, so a bad time fails the check instead of passing.
    if (text.size() != 14 || ::strptime(text.c_str(), "%Y%m%d%H%M%S", &tm) == nullptr) return 1L << 30;
    // -1 lets mktime work out daylight saving for the local time, so a text written in summer or
    // winter converts alike.
    tm.tm_isdst = -1;
    return static_cast<long>(std::mktime(&tm) - std::time(nullptr));
}

// The parameter is the form passed to sign: 1, 5 or 93.
class VerifyForm : public VerifySandbox, public ::testing::WithParamInterface<int> {};

TEST_P(VerifyForm, OwnSignatureVerifiesAndAChangedByteDoesNot) {
    installTrust();
    const int form = GetParam();
    Bytes data = randomBytes(100000);
    // Padding appends 4096 zero bytes after the DER message, and verification must still accept
    // it.
    const Bytes signature = padded(sign("ee-2012-256", form, data));
    const Bytes cert = pkiBytes("ee-2012-256.cer");

    // The first signature is the one signed with ee-2012-256's key, checked against ee-2012-256's
    // own certificate.
    Verified v = verify(cert, signature, data);
    ASSERT_EQ(v.begin, 0u);
    ASSERT_EQ(v.beginCode, 0);
    EXPECT_EQ(v.cadesType, form);
    // Form 1 carries no time stamp, so BeginVerify must leave the time proxy at its initial text.
    // The other forms must report a stamp time within five minutes of now.
    if (form == 1) {
        EXPECT_EQ(v.time, "unchanged");
    } else {
        EXPECT_LT(std::abs(secondsFromNow(v.time)), 300) << v.time;
    }
    EXPECT_TRUE(v.ok);
    EXPECT_EQ(fieldsOf(v.result), kValid);

    // The signature is good, but the certificate given is another one.
    v = verify(pkiBytes("ee-2001.cer"), signature, data);
    EXPECT_TRUE(v.ok);
    EXPECT_EQ(fieldsOf(v.result), (Fields{7, 0xFFFF, 3, 14}));

    // One flipped bit in the content must fail. The form is still reported, because BeginVerify
    // ran before any content was fed.
    data[4242] ^= 1;
    v = verify(cert, signature, data);
    EXPECT_EQ(v.cadesType, form);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(fieldsOf(v.result), (Fields{6, 0, 1, 2}));
}

// Form 1 is a bare CAdES-BES, 5 adds a signature time stamp, and 93 adds the X-Long type 1 data as
// well (see sign).
INSTANTIATE_TEST_SUITE_P(Forms, VerifyForm, ::testing::Values(1, 5, 93));

class VerifyAlgorithm : public VerifySandbox, public ::testing::WithParamInterface<const char*> {};

TEST_P(VerifyAlgorithm, EveryGostAlgorithmVerifies) {
    installTrust();
    const Bytes data = randomBytes(30000, 3);
    // Each parameter names both the key file and the certificate file of the test PKI, signed as
    // form 1 only.
    const Verified v = verify(pkiBytes(std::string(GetParam()) + ".cer"), sign(GetParam(), 1, data), data);
    EXPECT_EQ(v.cadesType, 1);
    EXPECT_TRUE(v.ok);
    EXPECT_EQ(fieldsOf(v.result), kValid);
}

INSTANTIATE_TEST_SUITE_P(Gost, VerifyAlgorithm, ::testing::Values("ee-2001", "ee-2012-512"));

// Drives the context by hand instead of through verify, so the result can be read before, between
// and after the content chunks.
TEST_F(VerifySandbox, ResultBeforeContentIsTheInitialOneAndEachCallVerifiesAnew) {
    installTrust();
    const Bytes data = randomBytes(20000);
    const Bytes signature = sign("ee-2012-256", 1, data);
    const Bytes cert = pkiBytes("ee-2012-256.cer");
    VerifyContext* context = nullptr;
    ASSERT_TRUE(core().CreateVerifyContext(&context));
    std::int32_t type = 0, code = 0;
    ASSERT_EQ(core().BeginVerify(cert.data(), static_cast<std::uint32_t>(cert.size()), signature.data(),
                                 static_cast<std::uint32_t>(signature.size()), context, nullptr, &type, &code),
              0u);
    // The 9s are sentinels: GetVerifyResult must overwrite them even when it returns false.
    VerifyResult result{9, 9, 9, 9};
    EXPECT_FALSE(core().GetVerifyResult(context, &result));
    // Before any content, the result is {2, 0, 1, 0} and not a success.
    EXPECT_EQ(fieldsOf(result), (Fields{2, 0, 1, 0}));

    // Half the content: not valid; the rest: valid, in the same context.
    ASSERT_EQ(core().UpdateVerify(context, data.data(), 10000, 0, &code), 0u);
    EXPECT_FALSE(core().GetVerifyResult(context, &result));
    EXPECT_EQ(fieldsOf(result), (Fields{6, 0, 1, 2}));
    // The second half with final flag 1 completes the content, and the same context now gives
    // kValid.
    ASSERT_EQ(core().UpdateVerify(context, data.data() + 10000, 10000, 1, &code), 0u);
    EXPECT_TRUE(core().GetVerifyResult(context, &result));
    EXPECT_EQ(fieldsOf(result), kValid);
    EXPECT_TRUE(core().DestroyVerifyContext(context));
}

// --- plain CMS ----------------------------------------------------------------

class PlainCms : public VerifySandbox, public ::testing::WithParamInterface<bool> {};

TEST_P(PlainCms, TakesThePlainPath) {
    // True keeps openssl's signed attributes; false passes -noattr.
    const bool attributes = GetParam();
    Bytes data = randomBytes(50000, 5);
    const Bytes signature = padded(opensslSign("ee-2012-256", data, attributes));
    const Bytes cert = pkiBytes("ee-2012-256.cer");

    // With the root present only as an intermediate, the chain is untrusted. The result is still
    // ok, but with validity 3 and identity 6.
    installTrust(false);  // the root only as an intermediate: not trusted
    Verified v = verify(cert, signature, data);
    // -1 means the message was not taken as CAdES, and a plain signature never writes a time.
    EXPECT_EQ(v.cadesType, -1);
    EXPECT_EQ(v.time, "unchanged");
    EXPECT_TRUE(v.ok);
    EXPECT_EQ(fieldsOf(v.result), (Fields{7, 0, 3, 6}));

    // Installing the root as a trusted root turns the same signature fully valid.
    installTrust(true);
    v = verify(cert, signature, data);
    EXPECT_TRUE(v.ok);
    EXPECT_EQ(fieldsOf(v.result), kValid);

    // A good chain does not make a failed signature valid.
    data[777] ^= 0x80;
    v = verify(cert, signature, data);
    EXPECT_TRUE(v.ok);
    // Unlike the CAdES path, which reports ok false for changed content, the plain path keeps ok
    // true. It shows digest 6 and validity 2, with the good chain's trust and identity.
    EXPECT_EQ(fieldsOf(v.result), (Fields{6, 0xFFFF, 2, 14}));
}

// The generator gives the two instances readable names instead of numbers.
INSTANTIATE_TEST_SUITE_P(Attributes, PlainCms, ::testing::Values(true, false),
                         [](const auto& param) { return param.param ? "WithAttributes" : "NoAttributes"; });

// --- chains -------------------------------------------------------------------

struct ChainCase {
    const char* who;
    Fields cades;  // CAdES-BES and CAdES-T (stamped now: judged as BES)
    Fields plain;  // the same key through `openssl cms -sign`
};

class ChainProblem : public VerifySandbox, public ::testing::WithParamInterface<ChainCase> {};

// Only forms 1 and 5 are signed here. Each CAdES form fails with its chain's fields, while the
// plain signature stays ok with validity 3 in place of 1.
TEST_P(ChainProblem, GivesTheIdentityStatusOfTheTable) {
    installTrust();
    const ChainCase& c = GetParam();
    const Bytes data = randomBytes(10000, 9);
    const Bytes cert = pkiBytes(std::string(c.who) + ".cer");

    for (const int form : {1, 5}) {
        const Verified v = verify(cert, sign(c.who, form, data), data);
        EXPECT_EQ(v.cadesType, form);
        EXPECT_FALSE(v.ok) << form;
        EXPECT_EQ(fieldsOf(v.result), c.cades) << form;
    }

    const Verified v = verify(cert, opensslSign(c.who, data), data);
    EXPECT_EQ(v.cadesType, -1);
    EXPECT_TRUE(v.ok);
    EXPECT_EQ(fieldsOf(v.result), c.plain);
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainProblem,
                         ::testing::Values(ChainCase{"ee-expired", {7, 0, 1, 3}, {7, 0, 3, 3}},
                                           ChainCase{"ee-revoked", {7, 0, 1, 10}, {7, 0, 3, 10}},
                                           ChainCase{"ee-revoked-ocsp", {7, 0, 1, 10}, {7, 0, 3, 10}},
                                           ChainCase{"ee-revoked-crl", {7, 0, 1, 10}, {7, 0, 3, 10}},
                                           // Its OCSP responder and CRL do not answer (unknown and
                                           // offline together): revocation not checked, never revoked.
                                           ChainCase{"ee-deadocsp", {7, 0, 1, 11}, {7, 0, 3, 11}}),
                         [](const auto& param) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so each '-' becomes '_'.
                             std::string name = param.param.who;
                             for (char& ch : name) ch = ch == '-' ? '_' : ch;
                             return name;
                         });

TEST_F(VerifySandbox, TimeStampedSignatureIsJudgedAtItsTime) {
    // Revoked an hour ago: a CAdES-T stamped now shows it revoked too.
    installTrust();
    const Bytes data = randomBytes(5000);
    // Form 5 by a certificate the test PKI revokes: the stamp does not clear the revocation.
    const Verified v = verify(pkiBytes("ee-revoked.cer"), sign("ee-revoked", 5, data), data);
    EXPECT_EQ(v.cadesType, 5);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(fieldsOf(v.result), (Fields{7, 0, 1, 10}));
}

TEST_F(VerifySandbox, UnreadableTrustIsAFailureWithoutInformation) {
    // A Root store that cannot be resolved (a link to itself): the stores cannot be read.
    fs::create_directories(dir_ / "store");
    // The link target "Root" is relative to the link's own folder, so the link resolves to itself.
    // installTrust is not called here.
    fs::create_symlink("Root", dir_ / "store" / "Root");
    const Bytes data = randomBytes(5000);
    Verified v = verify(pkiBytes("ee-2012-256.cer"), sign("ee-2012-256", 1, data), data);
    EXPECT_FALSE(v.ok);
    // The CAdES path gives exactly cadesFailureOutcome's fields.
    EXPECT_EQ(fieldsOf(v.result), (Fields{1, 0, 1, 1}));

    // The plain path keeps what the signature check found.
    v = verify(pkiBytes("ee-2012-256.cer"), opensslSign("ee-2012-256", data), data);
    EXPECT_TRUE(v.ok);
    // The signature check stands (7 and validity 3), but trust and identity stay 0 because no
    // chain could be judged.
    EXPECT_EQ(fieldsOf(v.result), (Fields{7, 0, 3, 0}));
}

// --- the time-stamp token -----------------------------------------------------

TEST_F(VerifySandbox, TimeStampTokenSizeQueryAndExport) {
    installTrust();
    const Bytes data = randomBytes(3000);
    const Bytes signature = sign("ee-2012-256", 5, data);
    // The token is read straight from the signature, so the export can be compared byte for byte.
    const Bytes token = unsignedValue(signature, NID_id_smime_aa_timeStampToken);
    ASSERT_FALSE(token.empty());
    const Bytes cert = pkiBytes("ee-2012-256.cer");

    VerifyContext* context = nullptr;
    ASSERT_TRUE(core().CreateVerifyContext(&context));
    std::int32_t type = 0, code = 0;
    Zarvena::CStringProxy time;
    ASSERT_EQ(core().BeginVerify(cert.data(), static_cast<std::uint32_t>(cert.size()), signature.data(),
                                 static_cast<std::uint32_t>(signature.size()), context, &time, &type, &code),
              0u);
    std::uint32_t size = 0;
    // A null buffer asks only for the size, which must equal the token's DER length.
    ASSERT_EQ(core().GetTimestampToken(context, nullptr, &size, &code), 0u);
    EXPECT_EQ(size, token.size());

    // One spare byte, filled with 0xEE, is kept for the oversized request below.
    Bytes buffer(size + 1, 0xEE);
    std::uint32_t length = size;
    // A length equal to the size succeeds and fills exactly the token.
    ASSERT_EQ(core().GetTimestampToken(context, buffer.data(), &length, &code), 0u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), token);

    // The length must match exactly: one byte more is refused with NTE_BAD_LEN and message code
    // 131.
    length = size + 1;
    code = 0;
    EXPECT_EQ(core().GetTimestampToken(context, buffer.data(), &length, &code), win::NTE_BAD_LEN);
    EXPECT_EQ(code, 131);
    // One byte less is refused too, with the same message code.
    length = size - 1;
    code = 0;
    EXPECT_NE(core().GetTimestampToken(context, buffer.data(), &length, &code), 0u);
    EXPECT_EQ(code, 131);
    EXPECT_TRUE(core().DestroyVerifyContext(context));

    // A CAdES-BES signature has no token.
    const Bytes bes = sign("ee-2012-256", 1, data);
    ASSERT_TRUE(core().CreateVerifyContext(&context));
    ASSERT_EQ(core().BeginVerify(cert.data(), static_cast<std::uint32_t>(cert.size()), bes.data(),
                                 static_cast<std::uint32_t>(bes.size()), context, &time, &type, &code),
              0u);
    code = 0;
    // Asking a BES for its token gives TSP_E_NO_STAMP, even for a size query.
    EXPECT_EQ(core().GetTimestampToken(context, nullptr, &size, &code), win::TSP_E_NO_STAMP);
    EXPECT_EQ(code, 131);
    EXPECT_TRUE(core().DestroyVerifyContext(context));
}

TEST_F(VerifySandbox, TimeStampOfOtherDataIsRefused) {
    // The token of another signature, grafted in: the signature itself holds.
    installTrust();
    const Bytes data = randomBytes(3000);
    // A valid token, but over a different signature of 100 other bytes (seed 1).
    const Bytes foreign = unsignedValue(sign("ee-2012-256", 5, randomBytes(100, 1)), NID_id_smime_aa_timeStampToken);
    // The grafted token replaces the real one in an unsigned attribute, so the signer's own
    // signature is untouched.
    const Bytes grafted = withUnsigned(sign("ee-2012-256", 5, data), NID_id_smime_aa_timeStampToken, foreign);
    const Verified v = verify(pkiBytes("ee-2012-256.cer"), grafted, data);
    EXPECT_EQ(v.cadesType, 5);
    EXPECT_FALSE(v.ok);
    // The refused stamp turns the result into the same fields as changed content, not into a
    // plain-path result.
    EXPECT_EQ(fieldsOf(v.result), (Fields{6, 0, 1, 2}));
}

// --- hostile input ------------------------------------------------------------

struct BadInput {
    // The case's label in failure messages.
    const char* name;
    Bytes certificate;
    Bytes signature;
    // Expected both as BeginVerify's return and as the last error afterwards.
    std::uint32_t result;
    // The value BeginVerify must write through its code argument.
    std::int32_t messageCode;
    // The value BeginVerify must write through its type argument. Here -1 is expected unless the
    // signature parsed as CAdES.
    std::int32_t cadesType;
};

// installTrust runs first, so every failure below comes from the input and not from the stores.
TEST_F(VerifySandbox, BadInputGivesItsMessageCodeAndNeverACrash) {
    installTrust();
    const Bytes data = randomBytes(2000);
    const Bytes cert = pkiBytes("ee-2012-256.cer");
    const Bytes bes = sign("ee-2012-256", 1, data);
    const Bytes t = sign("ee-2012-256", 5, data);
    // Nonzero bytes after the message, unlike the zero padding that verification accepts.
    Bytes garbageAfter = bes;
    garbageAfter.insert(garbageAfter.end(), {0, 0, 7});
    const Bytes notToken{0x30, 0x03, 0x02, 0x01, 0x05};  // SEQUENCE { INTEGER 5 }
    const Bytes octets{0x04, 0x01, 0x00};
    const Bytes dataContent{0x30, 0x0F, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7,
                            0x0D, 0x01, 0x07, 0x01, 0xA0, 0x02, 0x04, 0x00};  // ContentInfo of type data

    // The certificate case pads a valid BES, so the signature parses first and reports type 1
    // before the certificate is refused.
    const BadInput cases[] = {
        {"not CMS", cert, Bytes{'h', 'e', 'l', 'l', 'o'}, win::CRYPT_E_ASN1_BADTAG, 126, -1},
        {"truncated", cert, Bytes(bes.begin(), bes.begin() + static_cast<std::ptrdiff_t>(bes.size() / 2)),
         win::CRYPT_E_ASN1_EOD, 126, -1},
        {"other bytes after the message", cert, garbageAfter, win::CRYPT_E_ASN1_CORRUPT, 126, -1},
        {"not signed data", cert, dataContent, win::CRYPT_E_INVALID_MSG_TYPE, 0, -1},
        {"certificate bytes not a certificate", Bytes{1, 2, 3}, padded(bes), win::CRYPT_E_ASN1_BADTAG, 111, 1},
        {"a token that does not parse", cert, withUnsigned(t, NID_id_smime_aa_timeStampToken, notToken),
         win::TSP_E_BAD_TOKEN, 131, -1},
    };
    for (const BadInput& c : cases) {
        VerifyContext* context = nullptr;
        ASSERT_TRUE(core().CreateVerifyContext(&context));
        // 42 is a sentinel, so the checks prove that BeginVerify wrote both outputs.
        std::int32_t type = 42, code = 42;
        // The time must stay at this text on every failure.
        Zarvena::CStringProxy time("unchanged");
        const std::uint32_t result = core().BeginVerify(
            c.certificate.data(), static_cast<std::uint32_t>(c.certificate.size()), c.signature.data(),
            static_cast<std::uint32_t>(c.signature.size()), context, &time, &type, &code);
        EXPECT_EQ(result, c.result) << c.name;
        // BeginVerify must also leave its result as the last error.
        EXPECT_EQ(Zarvena::getLastError(), c.result) << c.name;
        EXPECT_EQ(code, c.messageCode) << c.name;
        EXPECT_EQ(type, c.cadesType) << c.name;
        EXPECT_EQ(time.str(), "unchanged") << c.name;
        VerifyResult r;
        // After a failed begin, GetVerifyResult returns false for the context.
        EXPECT_FALSE(core().GetVerifyResult(context, &r)) << c.name;
        EXPECT_TRUE(core().DestroyVerifyContext(context));
    }

    // Time stamps that cannot be read: a plain CMS signature.
    const Verified v = verify(cert, withUnsigned(t, NID_id_smime_aa_timeStampToken, octets, V_ASN1_OCTET_STRING), data);
    EXPECT_EQ(v.begin, 0u);
    EXPECT_EQ(v.cadesType, -1);
    EXPECT_EQ(v.time, "unchanged");
    EXPECT_TRUE(v.ok);
    EXPECT_EQ(fieldsOf(v.result), kValid);
}

// No installTrust is needed: every call here is refused, or only begun, before any trust is read.
TEST_F(VerifySandbox, InvalidUseIsRefused) {
    const Bytes data = randomBytes(100);
    const Bytes cert = pkiBytes("ee-2012-256.cer");
    const Bytes sig = sign("ee-2012-256", 1, data);
    // Size helper, so each call reads on one line.
    const auto n = [](const Bytes& b) { return static_cast<std::uint32_t>(b.size()); };
    VerifyContext* context = nullptr;
    ASSERT_TRUE(core().CreateVerifyContext(&context));
    std::int32_t type = 0, code = 0;
    const std::uint8_t byte = 0;

    struct Call {
        const char* name;
        std::function<std::uint32_t()> run;
    };
    // Each call must give NTE_INVALID_PARAMETER with message code 120. The last one feeds content
    // to a context that has not been begun.
    const Call refused[] = {
        {"null certificate",
         [&] { return core().BeginVerify(nullptr, n(cert), sig.data(), n(sig), context, nullptr, &type, &code); }},
        {"empty certificate",
         [&] { return core().BeginVerify(cert.data(), 0, sig.data(), n(sig), context, nullptr, &type, &code); }},
        {"null signature",
         [&] { return core().BeginVerify(cert.data(), n(cert), nullptr, n(sig), context, nullptr, &type, &code); }},
        {"empty signature",
         [&] { return core().BeginVerify(cert.data(), n(cert), sig.data(), 0, context, nullptr, &type, &code); }},
        {"null context",
         [&] { return core().BeginVerify(cert.data(), n(cert), sig.data(), n(sig), nullptr, nullptr, &type, &code); }},
        {"content before BeginVerify", [&] { return core().UpdateVerify(context, &byte, 1, 1, &code); }},
    };
    for (const Call& c : refused) {
        // Reset so that each case's 120 is its own.
        code = 0;
        EXPECT_EQ(c.run(), win::NTE_INVALID_PARAMETER) << c.name;
        EXPECT_EQ(code, 120) << c.name;
    }
    // The refusals must leave the context usable, so a real begin on it now succeeds.
    ASSERT_EQ(core().BeginVerify(cert.data(), n(cert), sig.data(), n(sig), context, nullptr, &type, &code), 0u);
    code = 0;
    // A second begin on a context already begun is refused, and the type from the first begin
    // stays 1.
    EXPECT_EQ(core().BeginVerify(cert.data(), n(cert), sig.data(), n(sig), context, nullptr, &type, &code),
              win::NTE_INVALID_PARAMETER)
        << "a second BeginVerify";
    EXPECT_EQ(code, 120);
    EXPECT_EQ(type, 1);
    code = 0;
    // Null data with a nonzero length is refused even after a good begin.
    EXPECT_EQ(core().UpdateVerify(context, nullptr, 1, 1, &code), win::NTE_INVALID_PARAMETER);
    EXPECT_EQ(code, 120);
    EXPECT_TRUE(core().DestroyVerifyContext(context));
    // Destroying a null context is accepted and returns true.
    EXPECT_TRUE(core().DestroyVerifyContext(nullptr));
}

}  // namespace
}  // namespace verifytest
