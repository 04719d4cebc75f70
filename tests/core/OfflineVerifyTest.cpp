// Signatures whose time-stamp, OCSP and CRL services have gone away: a test
// PKI with services of this test's own, stopped half-way. CAdES-BES and
// CAdES-T then read "revocation not checked", never "revoked"; CAdES-X Long
// Type 1 carries its revocation answers and still verifies.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "VerifyTestSupport.h"
#include "contracts/MessageCodes.h"
#include "zvlib/CBlob.h"
#include "zvlib/LastError.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace verifytest {
namespace {

namespace win = Zarvena::win;

// Wraps s in single quotes for bash and turns each embedded quote into '\'', which closes the
// quote, adds an escaped quote and reopens it; a'b becomes 'a'\''b'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// zvtestservices over a PKI generated for it alone, ended with the process
// at the latest.
class PrivateServices {
public:
    // Runs the start script through the shell. It passes the services binary and this process's
    // id, and sends all output to start.log beside dir_.
    explicit PrivateServices(fs::path dir) : dir_(std::move(dir)) {
        const std::string command =
            "ZVTESTSERVICES=" + quoted(ZV_TESTSERVICES) + " ZV_SERVICES_WATCH_PID=" + std::to_string(::getpid()) +
            " bash " + quoted(std::string(ZV_SOURCE_DIR) + "/tools/start-test-services.sh") + " " +
            quoted(dir_.string()) + " >" + quoted((dir_.parent_path() / "start.log").string()) + " 2>&1";
        // running_ is true only when the script exits with status 0.
        running_ = std::system(command.c_str()) == 0;
    }
    // Stopping from the destructor also covers a test that ends without calling stop.
    ~PrivateServices() { stop(); }
    // Copies are refused so that one set of services has a single owner that stops it.
    PrivateServices(const PrivateServices&) = delete;
    PrivateServices& operator=(const PrivateServices&) = delete;

    bool running() const { return running_; }
    // Clears running_ before running the stop script, so a second call returns true at once; the
    // result reports only the script's exit status.
    bool stop() {
        if (!running_) return true;
        running_ = false;
        const std::string command = "bash " + quoted(std::string(ZV_SOURCE_DIR) + "/tools/stop-test-services.sh") +
                                    " " + quoted(dir_.string()) + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

private:
    fs::path dir_;
    bool running_ = false;
};

// All tests in this suite share one private PKI and its services, set up once for the whole suite.
class ServicesGoDown : public VerifySandbox {
protected:
    // mkdtemp creates a unique folder. The services are started in its pki subfolder, and
    // ZVPDF_TESTPKI is set only after they are running.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "zv-offline-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        services_ = std::make_unique<PrivateServices>(root_ / "pki");
        ASSERT_TRUE(services_->running()) << "see " << (root_ / "start.log");
        ::setenv("ZVPDF_TESTPKI", (root_ / "pki").c_str(), 1);
    }
    // When a test has already stopped the services, stop returns true without running the script
    // again.
    static void TearDownTestSuite() {
        if (services_) {
            EXPECT_TRUE(services_->stop());
        }
        services_.reset();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(root_, ignored);
    }

    // A signing through IPdfCore with the PKI's `who` from the user's store.
    static std::pair<std::uint32_t, Bytes> signThroughCore(const std::string& who, std::int32_t form,
                                                           const std::string& tsaUrl, const Bytes& data) {
        // The certificate is placed in the user's "My" store first, with its key named by absolute
        // file path, so FindCertificate can find it.
        zv::pki::CertStore::openSystem("My", zv::pki::StoreAccess::ReadWrite)
            .add(pkiBytes(who + ".cer"), "file:" + fs::absolute(TestPki::path(who + ".key.pem")).string());
        const Bytes der = pkiBytes(who + ".cer");
        zv::core::StoreHandle store = nullptr;
        zv::core::CertificateHandle cert = nullptr;
        EXPECT_TRUE(core().FindCertificate(Zarvena::CBlob(der.data(), der.size()), &store, &cert));
        zv::core::SignContext* context = nullptr;
        EXPECT_TRUE(core().CreateSignContext(&context));
        zv::core::SignOptions options;
        // Form 1 signs without a time-stamp service; every other form gets the TSA address and
        // useTsp set.
        if (form != 1) {
            options.tspAddress = Zarvena::CWStringProxy(Zarvena::text::utf8ToUtf16(tsaUrl));
            options.useTsp = 1;
        }
        std::int32_t code = 0;
        Zarvena::CBlob signature;
        // Each step runs only while the previous one returned 0, so the first failure's result is
        // the one returned.
        std::uint32_t result = core().BeginSign(cert, u"", 0, 0, options, context, &code);
        if (result == 0)
            result = core().UpdateSign(context, data.data(), static_cast<std::uint32_t>(data.size()), 1, &code);
        if (result == 0) result = core().FinishSign(context, form, &signature, &code);
        // The context, certificate and store are released on every path, whatever the signing
        // result.
        EXPECT_TRUE(core().DestroySignContext(context));
        core().FreeCertificate(cert);
        core().CloseCertificateStore(store, 0);
        return {result, signature.bytes()};
    }

    static inline fs::path root_;
    static inline std::unique_ptr<PrivateServices> services_;
};

TEST_F(ServicesGoDown, OnlyTheSignatureCarryingItsAnswersStaysValid) {
    // Trust is installed before any verification reads the PKI's chain.
    installTrust();
    const Bytes data = randomBytes(20000, 3);
    const Bytes cert = pkiBytes("ee-2012-256.cer");
    struct Case {
        const char* what;
        Bytes signature;
        Fields down;
        bool okDown;
    };
    const Case cases[] = {
        {"CAdES-BES", sign("ee-2012-256", 1, data), {7, 0, 1, 11}, false},
        {"CAdES-T", sign("ee-2012-256", 5, data), {7, 0, 1, 11}, false},
        {"CAdES-X Long Type 1", sign("ee-2012-256", 93, data), {7, 0xFFFF, 4, 14}, true},
        // The plain path reports its findings and returns true.
        {"plain CMS", opensslSign("ee-2012-256", data), {7, 0, 3, 11}, true},
    };
    // With the services up, all four signatures verify alike.
    for (const Case& c : cases) {
        const Verified v = verify(cert, c.signature, data);
        EXPECT_TRUE(v.ok) << c.what;
        EXPECT_EQ(fieldsOf(v.result), (Fields{7, 0xFFFF, 4, 14})) << c.what << ", services up";
    }

    // The TSA address is taken while the services still run, so signing later aims at a service
    // that is gone.
    const std::string tsaUrl = TestPki::url("ZV_TSA_URL");
    // The suite teardown then finds the services already stopped.
    ASSERT_TRUE(services_->stop());
    for (const Case& c : cases) {
        const Verified v = verify(cert, c.signature, data);
        EXPECT_EQ(v.ok, c.okDown) << c.what;
        EXPECT_EQ(fieldsOf(v.result), c.down) << c.what << ", services down";
    }

    // Signing without the services: CAdES-BES is made (and reads as above);
    // X Long Type 1 needs the answers it would carry and is refused.
    const auto [besResult, bes] = signThroughCore("ee-2012-256", 1, tsaUrl, data);
    ASSERT_EQ(besResult, 0u);
    EXPECT_EQ(fieldsOf(verify(cert, bes, data).result), (Fields{7, 0, 1, 11}));
    const auto [xlongResult, xlong] = signThroughCore("ee-2012-256", 93, tsaUrl, data);
    // Without its revocation answers, X Long Type 1 signing fails and yields no signature bytes.
    EXPECT_NE(xlongResult, 0u);
    EXPECT_TRUE(xlong.empty());
}

}  // namespace
}  // namespace verifytest
