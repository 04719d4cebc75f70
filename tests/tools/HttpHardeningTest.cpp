// zvtestservices refuses malformed, oversized and misdirected requests with
// the matching status, survives garbage, and one stalled client does not
// hold up the others.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ocsp.h>
#include <openssl/ts.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <random>
#include <string>

#include "HttpFetch.h"
#include "services/OpenSslPtr.h"
#include "support/TestPki.h"
#include "zvlib/UniqueFd.h"

namespace {

using Zarvena::UniqueFd;

UniqueFd connectToServices() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) throw std::runtime_error("socket failed");
    const timeval timeout{30, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(std::stoi(TestPki::value("ZV_SERVICES_PORT"))));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot connect to the services");
    return fd;
}

// Sends the bytes and reads the answer until the server closes.
std::string exchange(const std::string& bytes) {
    const UniqueFd fd = connectToServices();
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may refuse before reading everything
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd.get(), buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
    return answer;
}

int statusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return -1;
    return std::stoi(answer.substr(9, 3));
}

std::string junk(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(gen() & 0xff);
    return out;
}

struct RawCase {
    const char* name;
    std::string request;
    int status;
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

class HttpHardeningTest : public ::testing::TestWithParam<RawCase> {};

TEST_P(HttpHardeningTest, AnswersWithTheMatchingStatus) {
    const RawCase& c = GetParam();
    EXPECT_EQ(statusOf(exchange(c.request)), c.status);
}

const std::string kHost = "Host: 127.0.0.1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Requests, HttpHardeningTest,
    ::testing::Values(
        RawCase{"BinaryJunkHead", junk(2000, 1) + "\r\n\r\n", 400}, RawCase{"EndlessJunk", junk(64 * 1024, 2), 431},
        RawCase{"HugeHeader", "GET /crl/ca.crl HTTP/1.1\r\n" + kHost + "X-Big: " + std::string(40000, 'a') + "\r\n\r\n",
                431},
        RawCase{"BodyOverOneMebibyte",
                "POST /tsa HTTP/1.1\r\n" + kHost +
                    "Content-Type: application/timestamp-query\r\nContent-Length: 1048577\r\n\r\n",
                413},
        RawCase{"Chunked", "POST /tsa HTTP/1.1\r\n" + kHost + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        RawCase{"NoLength", "POST /ocsp HTTP/1.1\r\n" + kHost + "\r\n", 411},
        RawCase{"WrongMediaType",
                "POST /tsa HTTP/1.1\r\n" + kHost + "Content-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi", 415},
        RawCase{"WrongMethod", "GET /tsa HTTP/1.1\r\n" + kHost + "\r\n", 405},
        RawCase{"UnknownPath", "GET /crl/../pki.env HTTP/1.1\r\n" + kHost + "\r\n", 404},
        RawCase{"Http2Preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(HttpHardening, GarbageBodiesGetProtocolLevelRefusals) {
    const std::string body = junk(5000, 3);
    const HttpResult ts = httpFetch(TestPki::url("ZV_TSA_URL"), body, "application/timestamp-query");
    ASSERT_EQ(ts.status, 200);
    const auto* p = reinterpret_cast<const unsigned char*>(ts.body.data());
    zv::testsvc::TsRespPtr tsResp(d2i_TS_RESP(nullptr, &p, static_cast<long>(ts.body.size())));
    ASSERT_NE(tsResp, nullptr);
    EXPECT_EQ(ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(tsResp.get()))), TS_STATUS_REJECTION);

    const HttpResult ocsp = httpFetch(TestPki::url("ZV_OCSP_URL"), body, "application/ocsp-request");
    ASSERT_EQ(ocsp.status, 200);
    p = reinterpret_cast<const unsigned char*>(ocsp.body.data());
    zv::testsvc::OcspResponsePtr ocspResp(d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(ocsp.body.size())));
    ASSERT_NE(ocspResp, nullptr);
    EXPECT_EQ(OCSP_response_status(ocspResp.get()), OCSP_RESPONSE_STATUS_MALFORMEDREQUEST);

    // Still serving after everything above.
    EXPECT_EQ(httpFetch(TestPki::url("ZV_CRL_URL")).status, 200);
}

TEST(HttpHardening, StalledClientDoesNotBlockOthers) {
    const UniqueFd stalled = connectToServices();
    const std::string half = "POST /tsa HTTP/1.1\r\n" + kHost + "Content-Length: 100\r\n\r\nonly a part";
    ASSERT_EQ(::send(stalled.get(), half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
    EXPECT_EQ(httpFetch(TestPki::url("ZV_CRL_URL")).status, 200);
}

}  // namespace
