// The time-stamp service answers queries built by "openssl ts -query", and
// "openssl ts -verify" accepts (or, for /tsa-wrong, refuses) its answers.
#include <gtest/gtest.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>

#include <string>

#include "HttpFetch.h"
#include "Shell.h"
#include "services/OpenSslPtr.h"
#include "support/TestPki.h"

namespace {

using zv::testsvc::TsRespPtr;

// Content type sent with every time-stamp query.
constexpr const char* kQueryType = "application/timestamp-query";

// "openssl ts -query" over a small file; returns the DER query.
std::string makeQuery(const ScratchDir& dir, const std::string& digest, bool certReq) {
    // Writes data.bin and leaves query.tsq in dir, where verifyReply looks for it by default.
    dir.write("data.bin", "data to be time-stamped\n");
    const auto r = openssl("ts -query -data " + sh(dir / "data.bin") + " -" + digest + (certReq ? " -cert" : "") +
                           " -out " + sh(dir / "query.tsq"));
    if (r.exitCode != 0) throw std::runtime_error("ts -query failed: " + r.output);
    return dir.read("query.tsq");
}

// Writes the reply to reply.tsr and runs ts -verify against the CA chain. A non-empty extra
// replaces the default -queryfile argument entirely, so callers that still want the query checked
// must pass -queryfile themselves.
CommandResult verifyReply(const ScratchDir& dir, const std::string& reply, const std::string& extra = {}) {
    dir.write("reply.tsr", reply);
    return openssl("ts -verify -in " + sh(dir / "reply.tsr") + " -CAfile " + sh(TestPki::path("ca-chain.pem")) + " " +
                   (extra.empty() ? "-queryfile " + sh(dir / "query.tsq") : extra));
}

// Decodes a TimeStampResp and throws if the bytes are not one, so callers never get a null
// response.
TsRespPtr parseReply(const std::string& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    TsRespPtr resp(d2i_TS_RESP(nullptr, &p, static_cast<long>(der.size())));
    if (!resp) throw std::runtime_error("not a TimeStampResp");
    return resp;
}

// Reads the PKIStatus integer from the response's status info.
long status(const TsRespPtr& resp) {
    return ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(resp.get())));
}

// Lower-case hex, two digits per byte with the high nibble first: the byte 0xA5 gives "a5".
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Returns the raw digest bytes of the query's message imprint.
std::string imprintOf(const std::string& queryDer) {
    const auto* p = reinterpret_cast<const unsigned char*>(queryDer.data());
    zv::testsvc::TsReqPtr req(d2i_TS_REQ(nullptr, &p, static_cast<long>(queryDer.size())));
    if (!req) throw std::runtime_error("not a TimeStampReq");
    const ASN1_OCTET_STRING* m = TS_MSG_IMPRINT_get_msg(TS_REQ_get_msg_imprint(req.get()));
    return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(m)), static_cast<std::size_t>(ASN1_STRING_length(m))};
}

struct GrantCase {
    const char* digest;  // openssl ts -query digest option
    bool certReq;
};

// The digest option doubles as the gtest name, and it is a valid identifier for each case.
void PrintTo(const GrantCase& c, std::ostream* os) { *os << c.digest; }

class TimeStampGrantTest : public ::testing::TestWithParam<GrantCase> {};

TEST_P(TimeStampGrantTest, TokenVerifiesAndFollowsTheRequest) {
    const GrantCase& c = GetParam();
    ScratchDir dir;
    const std::string query = makeQuery(dir, c.digest, c.certReq);
    const HttpResult reply = httpFetch(TestPki::url("ZV_TSA_URL"), query, kQueryType);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.contentType, "application/timestamp-reply");

    // Without certReq the token carries no certificate: name the signer.
    std::string extra;
    // Without certReq, openssl needs the TSA certificate in PEM form passed as -untrusted to find
    // the signer.
    if (!c.certReq) {
        ASSERT_EQ(
            openssl("x509 -inform DER -in " + sh(TestPki::path("tsa.cer")) + " -out " + sh(dir / "tsa.pem")).exitCode,
            0);
        extra = "-queryfile " + sh(dir / "query.tsq") + " -untrusted " + sh(dir / "tsa.pem");
    }
    const auto verified = verifyReply(dir, reply.body, extra);
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    EXPECT_NE(verified.output.find("Verification: OK"), std::string::npos) << verified.output;

    const TsRespPtr resp = parseReply(reply.body);
    PKCS7* token = TS_RESP_get_token(resp.get());
    ASSERT_NE(token, nullptr);
    // certificates are expected in the token exactly when certReq was set. sk_X509_num returns -1
    // for a null stack, which also counts as none.
    const int certs = sk_X509_num(token->d.sign->cert);
    EXPECT_EQ(certs > 0, c.certReq);
    // The signer's digest algorithm is expected to be GOST R 34.11-2012 256 whatever digest the
    // query used, md_gost94 and md_gost12_512 included.
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(token), 0);
    X509_ALGOR* digestAlg = nullptr;
    PKCS7_SIGNER_INFO_get0_algs(si, nullptr, &digestAlg, nullptr);
    EXPECT_EQ(OBJ_obj2nid(digestAlg->algorithm), NID_id_GostR3411_2012_256);
}

INSTANTIATE_TEST_SUITE_P(GostDigests, TimeStampGrantTest,
                         ::testing::Values(GrantCase{"md_gost94", true}, GrantCase{"md_gost12_256", true},
                                           GrantCase{"md_gost12_512", false}),
                         [](const auto& param_info) { return std::string(param_info.param.digest); });

// No credentials, a password with one extra character, and a user name with one extra character
// must each get 401. Only the exact pair gets 200 and a reply that verifies against the query.
TEST(TimeStampService, AuthEndpointDemandsBasicCredentials) {
    ScratchDir dir;
    const std::string query = makeQuery(dir, "md_gost12_256", true);
    const std::string url = TestPki::url("ZV_TSA_AUTH_URL");
    const std::string password = TestPki::read("tsa-pass.txt");

    const HttpResult anonymous = httpFetch(url, query, kQueryType);
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_NE(anonymous.wwwAuthenticate.find("Basic"), std::string::npos);
    EXPECT_EQ(httpFetch(url, query, kQueryType, "tsauser:" + password + "x").status, 401);
    EXPECT_EQ(httpFetch(url, query, kQueryType, "tsauserx:" + password).status, 401);

    const HttpResult granted = httpFetch(url, query, kQueryType, "tsauser:" + password);
    ASSERT_EQ(granted.status, 200);
    const auto verified = verifyReply(dir, granted.body);
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
}

TEST(TimeStampService, FailureEndpointsFailEachInTheirWay) {
    ScratchDir dir;
    const std::string query = makeQuery(dir, "md_gost12_256", true);

    // The failure endpoint answers with an HTTP error instead of a TimeStampResp.
    EXPECT_EQ(httpFetch(TestPki::url("ZV_TSA_FAIL_URL"), query, kQueryType).status, 500);

    // The rejecting endpoint answers HTTP 200 but carries a rejection status and no token.
    const HttpResult rejected = httpFetch(TestPki::url("ZV_TSA_REJECT_URL"), query, kQueryType);
    ASSERT_EQ(rejected.status, 200);
    const TsRespPtr rejection = parseReply(rejected.body);
    EXPECT_EQ(status(rejection), TS_STATUS_REJECTION);
    EXPECT_EQ(TS_RESP_get_token(rejection.get()), nullptr);

    // A granted, well-signed token, but over other data than the query's.
    const HttpResult wrong = httpFetch(TestPki::url("ZV_TSA_WRONG_URL"), query, kQueryType);
    ASSERT_EQ(wrong.status, 200);
    EXPECT_EQ(status(parseReply(wrong.body)), TS_STATUS_GRANTED);
    const auto againstQuery = verifyReply(dir, wrong.body);
    EXPECT_NE(againstQuery.exitCode, 0) << againstQuery.output;
    // Every byte of the query's imprint is complemented, for example 0x00 becomes 0xff. The wrong
    // endpoint's token must verify against that digest, though it fails against the query itself.
    std::string inverted = imprintOf(query);
    for (char& ch : inverted) ch = static_cast<char>(~static_cast<unsigned char>(ch));
    const auto againstOtherData = verifyReply(dir, wrong.body, "-digest " + hex(inverted));
    EXPECT_EQ(againstOtherData.exitCode, 0) << againstOtherData.output;
}

// A sha256 imprint gets HTTP 200 with a rejection status and the badAlg bit set in the failure
// info.
TEST(TimeStampService, RefusesNonGostImprints) {
    ScratchDir dir;
    const HttpResult reply = httpFetch(TestPki::url("ZV_TSA_URL"), makeQuery(dir, "sha256", true), kQueryType);
    ASSERT_EQ(reply.status, 200);
    const TsRespPtr resp = parseReply(reply.body);
    EXPECT_EQ(status(resp), TS_STATUS_REJECTION);
    const ASN1_BIT_STRING* failure = TS_STATUS_INFO_get0_failure_info(TS_RESP_get_status_info(resp.get()));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(ASN1_BIT_STRING_get_bit(failure, TS_INFO_BAD_ALG), 1);
}

}  // namespace
