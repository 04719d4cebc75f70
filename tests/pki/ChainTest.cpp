/*
 * Exercises chain building and revocation checking against a test PKI whose certificates, CRLs and
 * service addresses come from TestPki, with a ChainEngine that trusts root and knows ca as an
 * intermediate. Chains are built either online against the PKI's responders or offline from OCSP
 * responses and CRLs passed in ChainOptions, and the tests compare chain and element status bits
 * and the recorded revocation source. Responses fetched live are corrupted or re-signed with
 * OpenSSL. Two loopback servers, one replying with a fixed answer and one never replying, feed
 * OcspClient and HttpClient directly. HttpClient's address, size, status and time limits are
 * checked on their own.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pki/chain/ChainEngine.h"
#include "pki/chain/HttpClient.h"
#include "pki/chain/HttpError.h"
#include "pki/chain/OcspClient.h"
#include "pki/chain/RevocationError.h"
#include "pki/openssl/OpenSslError.h"
#include "support/TestPki.h"
#include "zvlib/WinError.h"

namespace {

using namespace std::chrono_literals;
using zv::pki::ChainEngine;
using zv::pki::ChainOptions;
using zv::pki::ChainResult;
using zv::pki::RevocationScope;
using zv::pki::RevocationSource;
using zv::pki::X509Ref;
using Bytes = std::vector<std::uint8_t>;
namespace win = Zarvena::win;

// Both bits together are what a check gets when no revocation source can be reached.
constexpr std::uint32_t kOfflineUnknown = zv::pki::TrustRevocationStatusUnknown | zv::pki::TrustIsOfflineRevocation;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads "<name>.cer" from the test PKI and parses it as DER.
X509Ref cert(const std::string& name) { return X509Ref::fromDer(bytesOf(TestPki::read(name + ".cer"))); }

// Options that check revocation over `scope` with short network timeouts; everything else keeps
// its default.
ChainOptions revocation(RevocationScope scope) {
    ChainOptions options;
    options.revocation = scope;
    // Short, so that a regression that waits on a dead service shows as a
    // failure rather than a hang.
    options.connectTimeout = 3s;
    options.totalTimeout = 5s;
    return options;
}

// True when any recorded revocation failure of the element carries `code`.
bool hasFailure(const zv::pki::ChainElement& element, std::uint32_t code) {
    for (const auto& failure : element.revocationFailures) {
        if (failure.code == code) return true;
    }
    return false;
}

// Each test gets a new engine trusting root and holding ca as its only intermediate.
class ChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<ChainEngine>(std::vector{cert("root")}, std::vector{cert("ca")});
    }
    const ChainEngine& trusted() const { return *engine_; }

private:
    std::unique_ptr<ChainEngine> engine_;
};

// ---------------------------------------------------------------------------
// The chain status of each kind of certificate.

struct StatusCase {
    const char* leaf;
    RevocationScope scope;
    std::uint32_t status;
    RevocationSource leafSource;
};

// Makes gtest print a parameter by its leaf name.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.leaf; }

class ChainStatusTest : public ChainTest, public ::testing::WithParamInterface<StatusCase> {};

// Every case builds a three-element chain whose whole status sits on the leaf, together with the
// source that decided its revocation.
TEST_P(ChainStatusTest, StatusBits) {
    const StatusCase& c = GetParam();
    const ChainResult chain = trusted().build(cert(c.leaf), {}, revocation(c.scope));
    EXPECT_EQ(chain.errorStatus, c.status) << std::hex << "0x" << chain.errorStatus;
    ASSERT_EQ(chain.elements.size(), 3u);
    EXPECT_EQ(chain.elements[0].errorStatus, c.status);
    EXPECT_EQ(chain.elements[0].revocationSource, c.leafSource);
}

// Scope None gives NotChecked; ee-revoked-crl is found revoked through a CRL and the other revoked
// leaves through OCSP; the leaf with a dead responder gets the offline-unknown bits and an Unknown
// source.
INSTANTIATE_TEST_SUITE_P(
    TestPki, ChainStatusTest,
    ::testing::Values(
        StatusCase{"ee-2012-256", RevocationScope::ChainExcludeRoot, 0, RevocationSource::Ocsp},
        StatusCase{"ee-2012-512", RevocationScope::None, 0, RevocationSource::NotChecked},
        StatusCase{"ee-expired", RevocationScope::ChainExcludeRoot, zv::pki::TrustIsNotTimeValid,
                   RevocationSource::Ocsp},
        StatusCase{"ee-future", RevocationScope::None, zv::pki::TrustIsNotTimeValid, RevocationSource::NotChecked},
        StatusCase{"ee-revoked", RevocationScope::EndCertificate, zv::pki::TrustIsRevoked, RevocationSource::Ocsp},
        StatusCase{"ee-revoked-ocsp", RevocationScope::ChainExcludeRoot, zv::pki::TrustIsRevoked,
                   RevocationSource::Ocsp},
        StatusCase{"ee-revoked-crl", RevocationScope::ChainExcludeRoot, zv::pki::TrustIsRevoked, RevocationSource::Crl},
        StatusCase{"ee-deadocsp", RevocationScope::EndCertificate, kOfflineUnknown, RevocationSource::Unknown}),
    [](const auto& test) {
        // gtest accepts only letters, digits and underscores in test names, so "ee-2012-256"
        // becomes "ee_2012_256".
        std::string name = test.param.leaf;
        for (char& ch : name) {
            if (ch == '-') ch = '_';
        }
        return name;
    });

// Elements come leaf first, then ca, then root, each holding its DER bytes and a status of 0.
TEST_F(ChainTest, GoodChainListsEveryElementLeafFirst) {
    const ChainResult chain = trusted().build(cert("ee-2012-256"), {}, revocation(RevocationScope::ChainExcludeRoot));
    ASSERT_EQ(chain.elements.size(), 3u);
    const char* names[] = {"ee-2012-256", "ca", "root"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chain.elements[i].der, bytesOf(TestPki::read(std::string(names[i]) + ".cer"))) << names[i];
        EXPECT_TRUE(chain.elements[i].certificate == cert(names[i])) << names[i];
        EXPECT_EQ(chain.elements[i].errorStatus, 0u) << names[i];
    }
    // The intermediate has only a distribution point; the root is not checked.
    EXPECT_EQ(chain.elements[1].revocationSource, RevocationSource::Crl);
    EXPECT_EQ(chain.elements[1].revocationData, bytesOf(TestPki::read("root.crl")));
    EXPECT_EQ(chain.elements[2].revocationSource, RevocationSource::NotChecked);
}

// The engine trusts no root, so root arrives only among the message certificates; the chain still
// reaches three elements, but the root is flagged.
TEST_F(ChainTest, RootOutsideTheTrustedListIsUntrusted) {
    const ChainEngine untrusted({}, {cert("ca")});
    const ChainResult chain =
        untrusted.build(cert("ee-2012-256"), {cert("root")}, revocation(RevocationScope::ChainExcludeRoot));
    EXPECT_EQ(chain.errorStatus, zv::pki::TrustIsUntrustedRoot);
    ASSERT_EQ(chain.elements.size(), 3u);
    EXPECT_EQ(chain.elements[2].errorStatus, zv::pki::TrustIsUntrustedRoot);
}

TEST_F(ChainTest, MissingIssuerGivesPartialChain) {
    const ChainEngine noIntermediate({cert("root")}, {});
    const ChainResult chain =
        noIntermediate.build(cert("ee-2012-256"), {}, revocation(RevocationScope::ChainExcludeRoot));
    ASSERT_EQ(chain.elements.size(), 1u);
    // Nothing can vouch for the end certificate without its issuer.
    EXPECT_EQ(chain.errorStatus, zv::pki::TrustIsPartialChain | zv::pki::TrustRevocationStatusUnknown);
}

TEST_F(ChainTest, CertificatesOfTheMessageHelpBuildTheChain) {
    const ChainEngine rootOnly({cert("root")}, {});
    // Built with default options; the engine's intermediate list is empty, so ca can only come
    // from the message certificates.
    EXPECT_EQ(rootOnly.build(cert("ee-2012-256"), {cert("ca")}).errorStatus, 0u);
}

// A year back, ee-expired was still within its validity and ee-2012-256 was not yet valid.
TEST_F(ChainTest, ExpiryIsJudgedAtTheCheckTime) {
    ChainOptions options;
    options.checkTime = std::chrono::system_clock::now() - std::chrono::hours(24 * 365);
    EXPECT_EQ(trusted().build(cert("ee-expired"), {}, options).errorStatus, 0u);
    EXPECT_EQ(trusted().build(cert("ee-2012-256"), {}, options).errorStatus, zv::pki::TrustIsNotTimeValid);
}

// Both failures are connection errors and the chain status is exactly offline-unknown, so the dead
// service adds no other bit; ca is checked as usual.
TEST_F(ChainTest, DeadResponderGivesOfflineUnknownWithTransportFailures) {
    const ChainResult chain = trusted().build(cert("ee-deadocsp"), {}, revocation(RevocationScope::ChainExcludeRoot));
    EXPECT_EQ(chain.errorStatus, kOfflineUnknown);
    const auto& leaf = chain.elements[0];
    ASSERT_EQ(leaf.revocationFailures.size(), 2u);  // the responder, then the distribution point
    EXPECT_EQ(leaf.revocationFailures[0].code, win::OCSP_E_CONNECT);
    EXPECT_EQ(leaf.revocationFailures[1].code, win::OCSP_E_CONNECT);
    EXPECT_EQ(chain.elements[1].errorStatus, 0u);
}

// ---------------------------------------------------------------------------
// Revocation data at hand, without the network.

TEST_F(ChainTest, CollectedRevocationDataServesAnOfflineCheck) {
    // The online build gathers one OCSP response and one CRL, which the chain result hands back
    // for later offline use.
    const ChainResult online = trusted().build(cert("ee-2012-256"), {}, revocation(RevocationScope::ChainExcludeRoot));
    ASSERT_EQ(online.errorStatus, 0u);
    ASSERT_EQ(online.ocspResponses().size(), 1u);
    ASSERT_EQ(online.crls().size(), 1u);

    ChainOptions offline = revocation(RevocationScope::ChainExcludeRoot);
    offline.onlineRevocation = false;
    // Offline with nothing at hand the status is offline-unknown; fed what the online build
    // gathered, it returns to 0 and the result lists the same data.
    EXPECT_EQ(trusted().build(cert("ee-2012-256"), {}, offline).errorStatus, kOfflineUnknown);

    offline.ocspResponses = online.ocspResponses();
    offline.crls = online.crls();
    const ChainResult again = trusted().build(cert("ee-2012-256"), {}, offline);
    EXPECT_EQ(again.errorStatus, 0u);
    EXPECT_EQ(again.ocspResponses(), online.ocspResponses());
    EXPECT_EQ(again.crls(), online.crls());
}

TEST_F(ChainTest, RevocationAfterTheCheckTimeDoesNotCount) {
    // The test PKI revoked its certificates an hour ago; they were issued a day ago.
    ChainOptions options = revocation(RevocationScope::EndCertificate);
    options.onlineRevocation = false;
    options.crls = {bytesOf(TestPki::read("ca.crl"))};
    // With the CA's CRL at hand the leaf is revoked at the present time; two hours back, after
    // issue but before the revocation, it is not.
    EXPECT_EQ(trusted().build(cert("ee-revoked-crl"), {}, options).errorStatus, zv::pki::TrustIsRevoked);
    options.checkTime = std::chrono::system_clock::now() - 2h;
    EXPECT_EQ(trusted().build(cert("ee-revoked-crl"), {}, options).errorStatus, 0u);
}

// An OCSP response that is not the issuer's word is never taken as "good".
class ForgedOcspTest : public ChainTest {
protected:
    // Builds online once and returns the raw OCSP response the engine recorded for the leaf.
    Bytes goodResponse() {
        const ChainResult chain = trusted().build(cert("ee-2012-256"), {}, revocation(RevocationScope::EndCertificate));
        EXPECT_EQ(chain.elements[0].revocationSource, RevocationSource::Ocsp);
        return chain.elements[0].revocationData;
    }

    // `response` with its basic response changed by `edit`, encoded again.
    template <class Edit>
    static Bytes rewrite(const Bytes& response, Edit edit) {
        // get1_basic returns its own copy of the basic response, which edit changes before it is
        // wrapped in a new successful response and encoded; an undecodable input records a failure
        // and returns no bytes.
        const unsigned char* p = response.data();
        std::unique_ptr<OCSP_RESPONSE, decltype(&OCSP_RESPONSE_free)> decoded(
            d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(response.size())), OCSP_RESPONSE_free);
        if (!decoded) {
            ADD_FAILURE() << "no OCSP response to rewrite";
            return {};
        }
        std::unique_ptr<OCSP_BASICRESP, decltype(&OCSP_BASICRESP_free)> basic(OCSP_response_get1_basic(decoded.get()),
                                                                              OCSP_BASICRESP_free);
        edit(basic.get());
        std::unique_ptr<OCSP_RESPONSE, decltype(&OCSP_RESPONSE_free)> out(
            OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic.get()), OCSP_RESPONSE_free);
        unsigned char* der = nullptr;
        const int length = i2d_OCSP_RESPONSE(out.get(), &der);
        Bytes bytes(der, der + length);
        OPENSSL_free(der);
        return bytes;
    }

    // The chain status of ee-2012-256 when only `response` may tell.
    zv::pki::ChainElement judge(const Bytes& response) {
        // Offline, so the single response is the only source and no responder is asked.
        ChainOptions options = revocation(RevocationScope::EndCertificate);
        options.onlineRevocation = false;
        options.ocspResponses = {response};
        return trusted().build(cert("ee-2012-256"), {}, options).elements[0];
    }
};

TEST_F(ForgedOcspTest, GenuineResponseIsGood) {
    const auto leaf = judge(goodResponse());
    EXPECT_EQ(leaf.errorStatus, 0u);
    EXPECT_EQ(leaf.revocationSource, RevocationSource::Ocsp);
}

TEST_F(ForgedOcspTest, AlteredSignatureIsRefused) {
    const Bytes forged = rewrite(goodResponse(), [](OCSP_BASICRESP* basic) {
        auto* signature = const_cast<ASN1_OCTET_STRING*>(OCSP_resp_get0_signature(basic));
        // Flips the lowest bit of the middle byte of the signature, for example byte 32 of a 64
        // byte one, leaving the signed data untouched.
        signature->data[signature->length / 2] ^= 0x01;
    });
    const auto leaf = judge(forged);
    EXPECT_NE(leaf.errorStatus & zv::pki::TrustRevocationStatusUnknown, 0u);
    EXPECT_EQ(leaf.revocationSource, RevocationSource::Unknown);
    EXPECT_TRUE(hasFailure(leaf, win::OCSP_E_BAD_SIGNATURE));
}

TEST_F(ForgedOcspTest, ResponderWithoutTheIssuersMandateIsRefused) {
    // Properly signed, but by an end entity the issuer never made a responder.
    const std::string keyPem = TestPki::read("ee-2012-512.key.pem");
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())),
                                                  BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    ASSERT_NE(key, nullptr) << zv::pki::drainOpenSslErrors();
    const X509Ref signer = cert("ee-2012-512");
    const Bytes forged = rewrite(goodResponse(), [&](OCSP_BASICRESP* basic) {
        const EVP_MD* md = EVP_get_digestbyname("md_gost12_512");
        ASSERT_NE(md, nullptr);
        ASSERT_EQ(OCSP_basic_sign(basic, signer.get(), key.get(), md, nullptr, 0), 1) << zv::pki::drainOpenSslErrors();
    });
    const auto leaf = judge(forged);
    EXPECT_NE(leaf.errorStatus & zv::pki::TrustRevocationStatusUnknown, 0u);
    EXPECT_TRUE(hasFailure(leaf, win::OCSP_E_UNTRUSTED));
}

// Answers every request on the loopback with one fixed status and body.
class CannedServer {
public:
    explicit CannedServer(Bytes body, std::string status = "200 OK")
        : body_(std::move(body)), status_(std::move(status)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port is 0.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
            throw std::runtime_error("cannot listen on the loopback");
        }
        port_ = ntohs(addr.sin_port);
        // The thread starts last, once body_, status_ and port_ hold their values.
        thread_ = std::thread([this] { serve(); });
    }
    // shutdown makes the accept blocked in serve fail, so serve returns and join can finish; the
    // socket is closed only after the thread is done with it.
    ~CannedServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/ocsp"; }

private:
    // Each connection gets the same reply whatever it asked and is then closed; the loop ends when
    // accept fails.
    void serve() {
        for (;;) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            // Read the request up to its end (headers, then Content-Length bytes).
            std::string request;
            char buf[4096];
            for (;;) {
                const auto end = request.find("\r\n\r\n");
                if (end != std::string::npos) {
                    const auto at = request.find("Content-Length: ");
                    // 16 is the length of "Content-Length: ", and stoul stops at the CR after the
                    // number; with the blank line at index 100 and a length of 20, the request is
                    // complete at 124 bytes.
                    const std::size_t body = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
                    if (request.size() >= end + 4 + body) break;
                }
                const ssize_t n = ::recv(client, buf, sizeof buf, 0);
                // A closed or failed connection still gets the reply.
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            std::string reply =
                "HTTP/1.1 " + status_ +
                "\r\nContent-Type: application/ocsp-response\r\nContent-Length: " + std::to_string(body_.size()) +
                "\r\nConnection: close\r\n\r\n";
            // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE in the test
            // process; the result of send is ignored.
            reply.append(body_.begin(), body_.end());
            (void)!::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    Bytes body_;
    std::string status_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A genuine response fetched earlier is served again to a new query, and the client rejects it
// because its nonce does not match.
TEST_F(ForgedOcspTest, ReplayedResponseIsRefusedByItsNonce) {
    const CannedServer replay(goodResponse());
    const zv::pki::chain::HttpClient http(zv::pki::chain::HttpLimits{});
    const std::time_t now = std::time(nullptr);
    try {
        zv::pki::chain::OcspClient(http).query(replay.url(), cert("ee-2012-256").get(), cert("ca").get(), now, now);
        ADD_FAILURE() << "a replayed response was accepted";
    } catch (const zv::pki::chain::RevocationError& e) {
        EXPECT_EQ(e.code(), win::OCSP_E_NONCE_MISMATCH) << e.what();
    }
}

// root.crl is signed by root, not by ca, the leaf's issuer; it is not used, so the leaf ends up
// unknown rather than revoked or good.
TEST_F(ForgedOcspTest, CrlOfAnotherIssuerIsNotUsed) {
    ChainOptions options = revocation(RevocationScope::EndCertificate);
    options.onlineRevocation = false;
    options.crls = {bytesOf(TestPki::read("root.crl"))};
    const auto leaf = trusted().build(cert("ee-revoked-crl"), {}, options).elements[0];
    EXPECT_EQ(leaf.errorStatus, kOfflineUnknown);
}

// ---------------------------------------------------------------------------
// The HTTP client's limits.

using zv::pki::chain::HttpClient;
using zv::pki::chain::HttpError;
using zv::pki::chain::HttpLimits;

// Returns the kind of the HttpError that get throws; when get succeeds the test is marked failed
// and Unreachable is returned only so the caller has a value to compare.
HttpError::Kind failureOf(const HttpClient& client, const std::string& url) {
    try {
        client.get(url);
    } catch (const HttpError& e) {
        return e.kind();
    }
    ADD_FAILURE() << url << " did not fail";
    return HttpError::Kind::Unreachable;
}

// Other schemes and an address without a scheme are refused as bad addresses.
TEST(HttpClientTest, RefusesAddressesThatAreNotHttp) {
    const HttpClient client(HttpLimits{});
    for (const char* url : {"file:///etc/passwd", "ldap://127.0.0.1/cn=ca", "ftp://127.0.0.1/ca.crl", "127.0.0.1/x"}) {
        EXPECT_EQ(failureOf(client, url), HttpError::Kind::BadAddress) << url;
    }
}

// A 16-byte cap is below the CRL's size, so the same address fails as too large; with default
// limits the body equals ca.crl, and a path that does not exist fails on the status.
TEST_F(ChainTest, HttpClientBoundsTheAnswerAndChecksTheStatus) {
    const std::string crlUrl = TestPki::url("ZV_CRL_URL");
    HttpLimits small;
    small.maxResponseSize = 16;
    EXPECT_EQ(failureOf(HttpClient(small), crlUrl), HttpError::Kind::TooLarge);

    const HttpClient client(HttpLimits{});
    EXPECT_EQ(client.get(crlUrl), bytesOf(TestPki::read("ca.crl")));
    EXPECT_EQ(failureOf(client, crlUrl + ".missing"), HttpError::Kind::HttpStatus);
}

// A server that accepts the connection and then says nothing.
class SilentServer {
public:
    // Listens but never accepts: connections still complete through the listen backlog of 4, so a
    // client gets a connection and then no bytes.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
            throw std::runtime_error("cannot listen on the loopback");
        }
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/ocsp"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Only the total timeout is set, so the wait must end by that limit and be reported as a timeout.
TEST(HttpClientTest, GivesUpAfterTheTotalTimeout) {
    const SilentServer server;
    HttpLimits limits;
    limits.totalTimeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(HttpClient(limits), server.url()), HttpError::Kind::Timeout);
    // Generous: only a client that ignored its limit takes this long.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// Only the issuer's own word revokes. For a certificate the responder does
// list as revoked, every answer that cannot be taken as that word leaves the
// status unknown: the revoked bit never comes from a failure.
class UnusableAnswerTest : public ForgedOcspTest {
protected:
    // Fetched live for a certificate the responder lists as revoked, so each case below starts
    // from an answer that, if taken, would revoke.
    Bytes revokedResponse() {
        const ChainResult chain =
            trusted().build(cert("ee-revoked-ocsp"), {}, revocation(RevocationScope::EndCertificate));
        EXPECT_EQ(chain.errorStatus, zv::pki::TrustIsRevoked);
        EXPECT_EQ(chain.elements[0].revocationSource, RevocationSource::Ocsp);
        return chain.elements[0].revocationData;
    }

    // A failed encoding gives a negative length and so an empty result.
    static Bytes encoded(OCSP_RESPONSE* response) {
        unsigned char* der = nullptr;
        const int length = i2d_OCSP_RESPONSE(response, &der);
        Bytes bytes(der, der + (length > 0 ? length : 0));
        OPENSSL_free(der);
        return bytes;
    }
};

TEST_F(UnusableAnswerTest, NeverRevokes) {
    const Bytes revoked = revokedResponse();
    const Bytes forged = rewrite(revoked, [](OCSP_BASICRESP* basic) {
        auto* signature = const_cast<ASN1_OCTET_STRING*>(OCSP_resp_get0_signature(basic));
        signature->data[signature->length / 2] ^= 0x01;
    });
    // A tryLater response carries no basic response at all.
    std::unique_ptr<OCSP_RESPONSE, decltype(&OCSP_RESPONSE_free)> tryLater(
        OCSP_response_create(OCSP_RESPONSE_STATUS_TRYLATER, nullptr), OCSP_RESPONSE_free);
    const Bytes garbage = bytesOf("not an OCSP response");

    struct Case {
        const char* what;
        Bytes body;
        std::string status;
        std::uint32_t code;
    };
    // Each body is served from a canned loopback server; the code names which check refused it,
    // and unreachable must stay false because the server did answer.
    const Case cases[] = {
        {"HTTP error", revoked, "500 Internal Server Error", win::OCSP_E_HTTP_STATUS},
        {"not OCSP", garbage, "200 OK", win::OCSP_E_BAD_RESPONSE},
        {"responder refuses", encoded(tryLater.get()), "200 OK", win::OCSP_E_STATUS},
        // Genuine, but an answer to another request.
        {"replayed", revoked, "200 OK", win::OCSP_E_NONCE_MISMATCH},
    };
    const HttpClient http(HttpLimits{});
    const std::time_t now = std::time(nullptr);
    for (const Case& c : cases) {
        const CannedServer server(c.body, c.status);
        try {
            zv::pki::chain::OcspClient(http).query(server.url(), cert("ee-revoked-ocsp").get(), cert("ca").get(), now,
                                                   now);
            ADD_FAILURE() << c.what << ": the answer was taken";
        } catch (const zv::pki::chain::RevocationError& e) {
            EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
            // It answered: not offline.
            EXPECT_FALSE(e.unreachable()) << c.what;
        }
    }

    // Nothing listening, and a responder that never answers: offline.
    HttpLimits quick;
    // A refused connection and a wait past 300 ms both count as unreachable, the offline case.
    quick.totalTimeout = 300ms;
    const SilentServer silent;
    // The address in dead-url.txt is one where nothing listens.
    for (const auto& [what, url] :
         {std::pair{"refused", TestPki::read("dead-url.txt") + "/ocsp"}, std::pair{"timeout", silent.url()}}) {
        try {
            zv::pki::chain::OcspClient(HttpClient(quick))
                .query(url, cert("ee-revoked-ocsp").get(), cert("ca").get(), now, now);
            ADD_FAILURE() << what << ": an answer came";
        } catch (const zv::pki::chain::RevocationError& e) {
            EXPECT_TRUE(e.unreachable()) << what << ": " << e.what();
        }
    }

    // Answers handed to the chain engine as data at hand (no nonce to
    // match): a forged signature, a refusal, garbage are unknown.
    for (const Bytes& body : {forged, encoded(tryLater.get()), garbage}) {
        // Offline, so the body is the only answer the engine sees for the leaf.
        ChainOptions options = revocation(RevocationScope::EndCertificate);
        options.onlineRevocation = false;
        options.ocspResponses = {body};
        const auto status = trusted().build(cert("ee-revoked-ocsp"), {}, options).errorStatus;
        EXPECT_EQ(status & zv::pki::TrustIsRevoked, 0u);
        EXPECT_NE(status & zv::pki::TrustRevocationStatusUnknown, 0u);
    }
}

// A five-byte fragment and an empty buffer both throw OpenSslError.
TEST(X509RefTest, RefusesBytesThatAreNoCertificate) {
    EXPECT_THROW(X509Ref::fromDer(Bytes{0x30, 0x03, 0x02, 0x01, 0x01}), zv::pki::OpenSslError);
    EXPECT_THROW(X509Ref::fromDer(Bytes{}), zv::pki::OpenSslError);
}

}  // namespace
