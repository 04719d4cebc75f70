// The OCSP responder answers "openssl ocsp" from ca's index, and the CRL
// service serves the generated CRLs, which list exactly the revoked ones.
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <string>

#include "HttpFetch.h"
#include "Shell.h"
#include "pki/openssl/GostEngine.h"
#include "services/OpenSslPtr.h"
#include "support/TestPki.h"

namespace {

using zv::testsvc::X509Ptr;

// One OCSP query: which certificate or serial to ask about, and the status line openssl must print
// for it.
struct OcspCase {
    const char* name;
    const char* target;  // a certificate of the PKI, or "0x..." for a bare serial number
    const char* status;  // as "openssl ocsp" prints it
};

// Prints only the case name in gtest output.
void PrintTo(const OcspCase& c, std::ostream* os) { *os << c.name; }

class OcspServiceTest : public ::testing::TestWithParam<OcspCase> {};

TEST_P(OcspServiceTest, AnswersFromTheIndexWithAVerifiableResponse) {
    const OcspCase& c = GetParam();
    const std::string target = c.target;
    // rfind at position 0 is a prefix test. A target starting with "0x" is sent as -serial, and
    // anything else is a certificate file sent as -cert.
    const bool serial = target.rfind("0x", 0) == 0;
    // openssl prints each status line keyed by what it was given: the serial text itself, or the
    // certificate path.
    const std::string label = serial ? target : TestPki::path(target + ".cer").string();
    // The issuer is ca.cer, and -CAfile lets openssl verify the responder's signature against the
    // chain.
    const auto r = openssl("ocsp -issuer " + sh(TestPki::path("ca.cer")) +
                           (serial ? " -serial " + target : " -cert " + sh(label)) + " -url " +
                           sh(TestPki::url("ZV_OCSP_URL")) + " -CAfile " + sh(TestPki::path("ca-chain.pem")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Response verify OK"), std::string::npos) << r.output;
    // The trailing newline keeps "good" from matching a longer word on the same line.
    EXPECT_NE(r.output.find(label + ": " + c.status + "\n"), std::string::npos) << r.output;
    // The nonce openssl sent came back.
    EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << r.output;
    // Every revoked entry in the index is expected to carry the keyCompromise reason.
    if (std::string(c.status) == "revoked") {
        EXPECT_NE(r.output.find("Reason: keyCompromise"), std::string::npos) << r.output;
    }
}

// NotInIndex uses a serial that matches no issued certificate, so the responder must answer
// "unknown" rather than "good".
INSTANTIATE_TEST_SUITE_P(Certificates, OcspServiceTest,
                         ::testing::Values(OcspCase{"Good2012", "ee-2012-256", "good"},
                                           OcspCase{"Good2001", "ee-2001", "good"},
                                           OcspCase{"Revoked", "ee-revoked", "revoked"},
                                           OcspCase{"RevokedCdpOnly", "ee-revoked-crl", "revoked"},
                                           OcspCase{"RevokedAiaOnly", "ee-revoked-ocsp", "revoked"},
                                           OcspCase{"NotInIndex", "0x0123456789", "unknown"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Reads a DER certificate of the test PKI. d2i_X509 advances p past the bytes it consumes. An
// unparsable file throws, so callers never get a null pointer.
X509Ptr certificate(const std::string& name) {
    const std::string der = TestPki::read(name + ".cer");
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert) throw std::runtime_error("cannot parse " + name + ".cer");
    return cert;
}

using CrlPtr = std::unique_ptr<X509_CRL, zv::testsvc::OpenSslFree<X509_CRL_free>>;

// Fetches the CRL, checks it is the generated file and signed by issuer.
CrlPtr fetchCrl(const std::string& url, const std::string& file, const std::string& issuer) {
    // The checks here use EXPECT, so a wrong status or type is reported and the test keeps going.
    // Only a body that does not decode as a CRL throws.
    const HttpResult reply = httpFetch(url);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/pkix-crl");
    // The served bytes must equal the generated file exactly, not just an equivalent CRL.
    EXPECT_EQ(reply.body, TestPki::read(file));
    const auto* p = reinterpret_cast<const unsigned char*>(reply.body.data());
    CrlPtr crl(d2i_X509_CRL(nullptr, &p, static_cast<long>(reply.body.size())));
    if (!crl) throw std::runtime_error("not a DER CRL from " + url);
    // certificate(issuer) returns a temporary that lives until the end of the full expression, so
    // the get0 public key stays valid for the verify call.
    EXPECT_EQ(X509_CRL_verify(crl.get(), X509_get0_pubkey(certificate(issuer).get())), 1);
    return crl;
}

// Looks up the certificate's serial in the CRL. Only a return of 1, a matching entry, counts as
// listed.
bool lists(const CrlPtr& crl, const std::string& name) {
    X509_REVOKED* entry = nullptr;
    return X509_CRL_get0_by_serial(crl.get(), &entry, X509_get0_serialNumber(certificate(name).get())) == 1;
}

TEST(CrlService, ServesSignedCrlsListingExactlyTheRevoked) {
    // Runs before any CRL is parsed or verified, so its engine set-up is in place for
    // X509_CRL_verify.
    zv::pki::gostEngine();
    const CrlPtr caCrl = fetchCrl(TestPki::url("ZV_CRL_URL"), "ca.crl", "ca");
    for (const char* revoked : {"ee-revoked", "ee-revoked-ocsp", "ee-revoked-crl"})
        EXPECT_TRUE(lists(caCrl, revoked)) << revoked;
    // These certificates must be absent from the CRL, including the OCSP responder's and the TSA's
    // own.
    for (const char* valid : {"ee-2012-256", "ee-deadocsp", "tsa", "ocsp"}) EXPECT_FALSE(lists(caCrl, valid)) << valid;

    const CrlPtr rootCrl = fetchCrl(TestPki::url("ZV_PKI_ROOT_CRL_URL"), "root.crl", "root");
    // OpenSSL leaves the revoked stack null when the CRL has no entries, so an empty root CRL may
    // show up either as null or as an empty stack.
    const STACK_OF(X509_REVOKED)* none = X509_CRL_get_REVOKED(rootCrl.get());
    EXPECT_TRUE(none == nullptr || sk_X509_REVOKED_num(none) == 0);
}

}  // namespace
