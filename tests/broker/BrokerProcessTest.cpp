// The real zvpdfbroker, started as the host's sandbox would start it, with
// this test process as the host: every operation through CoreProxy gives what
// the core gives when called directly; the broker serves only its host, once,
// and lives exactly as long as the host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>

#include "BrokerTestSupport.h"
#include "contracts/PdfCore.h"
#include "ipc/ChannelPath.h"
#include "ipc/MessageEncoder.h"
#include "ipc/MessageIds.h"
#include "ipc/SocketChannel.h"
#include "ipc/client/BrokerConnector.h"
#include "ipc/client/CoreProxy.h"
#include "pki/tools/StoreTool.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"
#include "support/InstalledLayout.h"
#include "support/TestPki.h"

using namespace brokertest;
using namespace zv::core;
using zv::ipc::BrokerConnector;
using zv::ipc::CoreProxy;
using zv::registry::Hive;
using zv::registry::HiveId;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Registry key under which the scenarios' prepare steps write settings, in the user hive and in
// the machine hive alike; LoadDate is removed as a subkey of it.
constexpr std::u16string_view kProductKey = u"Software\\Zarvena\\PDF";

// Reads a file of the test PKI as text and copies its characters byte for byte, so the certificate
// reaches FindCertificate and BeginVerify exactly as stored on disk.
Bytes pkiBytes(const std::string& name) {
    const std::string text = TestPki::read(name);
    return Bytes(text.begin(), text.end());
}

// Binary write into a temporary stream that truncates the file and closes at the end of the
// statement; a failed open or write is not reported.
void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Connects to a socket; the descriptor, or -1 with errno set.
int connectTo(const fs::path& path) {
    // SOCK_CLOEXEC keeps the descriptor out of any program this process or its forked children
    // later exec.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-initialized and at most size - 1 bytes are copied, so sun_path always
    // ends in a NUL; a longer path is cut short rather than overflowing.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    // close may overwrite errno, so it is kept and restored; the host test checks errno ==
    // ECONNREFUSED after a refused connect.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

// What one run of a scenario showed, as comparable lines.
class Observed {
public:
    // Formats one entry as "what=value" and returns the same object, so calls chain, as in
    // seen("begin", result)("code", code), in call order.
    template <typename T>
    Observed& operator()(const char* what, const T& value) {
        std::ostringstream line;
        line << what << '=' << value;
        lines.push_back(line.str());
        return *this;
    }
    // UTF-16 text goes through this exact-match overload and is converted to UTF-8 first, since an
    // ostream cannot print a u16string.
    Observed& operator()(const char* what, const std::u16string& text) {
        return (*this)(what, Zarvena::text::utf16ToUtf8(text));
    }
    // Two lowercase hex digits per byte, for example {0x0A, 0xEE} gives "0aee"; a null pointer is
    // recorded as "null", so an absent buffer differs from an empty one, which gives an empty
    // string.
    Observed& bytes(const char* what, const std::uint8_t* data, std::size_t size) {
        std::ostringstream hex;
        for (std::size_t i = 0; i < size; ++i) hex << std::hex << std::setw(2) << std::setfill('0') << int(data[i]);
        return (*this)(what, data == nullptr ? std::string("null") : hex.str());
    }
    // A blob is recorded through its data pointer and byte count, so an empty blob with no data
    // shows as "null".
    Observed& blob(const char* what, const Zarvena::CBlob& blob) { return bytes(what, blob.pbData(), blob.cbData()); }
    // Compared whole with EXPECT_EQ, so the two runs must produce the same entries in the same
    // order with the same text.
    std::vector<std::string> lines;
};

class BrokerProcessTest : public ::testing::Test {
protected:
    // ZVPDF_DEBUG is set before the starter exists so every broker it starts inherits it; the
    // starter gets this process's pid as the host and a file in the sandbox for the broker's
    // stderr, which later tests search for log lines.
    void SetUp() override {
        ::setenv("ZVPDF_DEBUG", "1", 1);
        starter_ = std::make_unique<BrokerStarter>(::getpid(), sandbox_.dir() / "broker.err");
    }
    // Removed again so the setting does not reach tests that rely on its absence.
    void TearDown() override { ::unsetenv("ZVPDF_DEBUG"); }

    // The user's stores hold the signer with its key, the CA and the root.
    void installTestPki() {
        // The tool writes its messages to these streams; err is printed when a step fails. ASSERT
        // here returns from this helper only, not from the calling test.
        std::ostringstream out, err;
        zv::pki::StoreTool tool(out, err);
        // Imports the signer certificate together with its private key into the user's default
        // store; then the CA chain goes to the "CA" store and the root is trusted.
        ASSERT_EQ(tool.run({"import", TestPki::path("ee-2012-256.cer").string(), "--key",
                            TestPki::path("ee-2012-256.key.pem").string()}),
                  0)
            << err.str();
        ASSERT_EQ(tool.run({"import", TestPki::path("ca-chain.pem").string(), "--store", "CA"}), 0) << err.str();
        ASSERT_EQ(tool.run({"trust", TestPki::path("root.cer").string()}), 0) << err.str();
    }

    // Starts the broker for this process and connects to it.
    CoreProxy& connect() {
        // A new connector is made on each call; EXPECT rather than ASSERT is used because the
        // helper returns a reference, and the broker's stderr is shown on failure.
        connector_ = std::make_unique<BrokerConnector>();
        EXPECT_TRUE(connector_->connect(*starter_, u"zvpdfbroker")) << starter_->broker().stderrText();
        // The proxy wraps the connector's client and is owned by the fixture, so the returned
        // reference stays valid until proxy_ is reset.
        proxy_ = std::make_unique<CoreProxy>(*connector_->client());
        return *proxy_;
    }
    fs::path socketPath() {
        // Derives the socket's file path from the channel name the starter picked; the name is
        // converted to UTF-16 and the result is dereferenced without a check.
        return *zv::ipc::ChannelPath::socketPath(Zarvena::text::utf8ToUtf16(starter_->channel()), nullptr);
    }

    // Members are destroyed in reverse order: the proxy goes before the connector whose client it
    // uses, and both before the starter and the sandbox.
    Sandbox sandbox_;
    std::unique_ptr<BrokerStarter> starter_;
    std::unique_ptr<BrokerConnector> connector_;
    std::unique_ptr<CoreProxy> proxy_;
};

// Each scenario runs once against the core in this process and once through
// the broker, from the same starting state, and both runs must observe the
// same. Results that the wire does not carry (operations whose result is
// fixed as true, and for which the proxy answers true once the exchange
// worked) are left out; their out values are compared.
struct Scenario {
    // Shown with the failure message to tell which scenario differed.
    const char* name;
    // Puts the registry into the scenario's starting state; it runs before each of the two runs.
    std::function<void()> prepare;
    // Runs the scenario against one core and returns what it saw, for comparison.
    std::function<Observed(IPdfCore&)> run;
};

TEST_F(BrokerProcessTest, EveryOperationMatchesTheDirectCore) {
    // Installed before either core is used so the direct core and the broker find the same user
    // stores.
    installTestPki();
    // The core linked into this process; it serves as the reference for every result the broker
    // returns.
    IPdfCore& direct = *GetPdfCoreInterface();
    IPdfCore& proxied = connect();

    const fs::path files = sandbox_.dir() / "files";
    fs::create_directories(files);
    // Only minimal headers, as short byte arrays; each image file is read by both cores, which
    // must report the same width and height.
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0,    0, 0x0D, 'I', 'H',
                 'D',  'R', 0,   0,   0x01, 0x2C, 0,    0,    0, 0xC8, 8, 2,    0,   0};
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0xC8, 0x00};
    // Padded with zeros to 30 bytes, and the JPEG below to 60, so each file is longer than its
    // header bytes.
    gif.resize(30, 0);
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0,    1,    1,    0,    0,    1,
                  0,    1,    0,    0,    0xFF, 0xC2, 0x00, 0x11, 0x08, 0x00, 0x64, 0x00, 0x96, 0x03, 0x01, 0x22};
    jpeg.resize(60, 0);
    writeFile(files / "logo.png", png);
    writeFile(files / "logo.gif", gif);
    writeFile(files / "logo.jpg", jpeg);
    // 23 bytes of the value 7, a file with no image header, to compare the failure result and the
    // untouched out values.
    writeFile(files / "short.bin", Bytes(23, 7));
    // Kept as a named string so its c_str() stays valid through every ReadFileData call in the
    // scenario.
    const std::string png_ = (files / "logo.png").string();

    const Bytes certificate = pkiBytes("ee-2012-256.cer");
    // 20000 bytes fed to UpdateSign in 8192-byte pieces, and to UpdateVerify in one call.
    const Bytes data(20000, 0x42);

    // Each call opens a fresh writable hive, which the helpers below take by value.
    auto userHive = [] { return Hive::open(HiveId::CurrentUser, zv::registry::Access::Write); };
    auto machineHive = [] { return Hive::open(HiveId::LocalMachine, zv::registry::Access::Write); };
    auto setDword = [](Hive hive, std::u16string_view name, std::uint32_t value) {
        hive.setValue(kProductKey, name, zv::registry::type::kDword, zv::registry::dwordData(value));
    };
    auto setText = [](Hive hive, std::u16string_view key, std::u16string_view name, std::u16string_view value) {
        hive.setValue(key, name, zv::registry::type::kString, zv::registry::textData(value));
    };
    auto nothing = [] {};
    // Checks for the key first so deleting an absent key, for example on a second prepare, is not
    // attempted.
    auto deleteKey = [](Hive hive, std::u16string_view key) {
        if (hive.keyExists(key)) hive.deleteKey(key);
    };

    // Signs `data` with the test signer (CAdES-BES, no time stamp).
    auto sign = [&](IPdfCore& core, Observed& seen) {
        // Records each result and out code in order; the handles it opens are released before it
        // returns.
        StoreHandle store = nullptr;
        CertificateHandle signer = nullptr;
        seen("find", core.FindCertificate(Zarvena::CBlob(certificate.data(), certificate.size()), &store, &signer));
        SignContext* context = nullptr;
        core.CreateSignContext(&context);
        seen("context", context != nullptr);
        std::int32_t code = 0;
        // The call result and the code are both recorded, chained into one sequence of entries.
        seen("begin", core.BeginSign(signer, nullptr, 0, 0, SignOptions{}, context, &code))("code", code);
        for (std::size_t offset = 0; offset < data.size(); offset += 8192) {
            // n is the smaller of 8192 and what is left: offsets 0, 8192 and 16384 give 8192, 8192
            // and 3616.
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(8192, data.size() - offset));
            code = 0;
            // The final flag is true only on the piece that reaches the end, here the third.
            seen("update", core.UpdateSign(context, data.data() + offset, n, offset + n == data.size(), &code))("code",
                                                                                                                code);
        }
        Zarvena::CBlob signature;
        code = 0;
        seen("finish", core.FinishSign(context, CadesBes, &signature, &code))("code", code)("signed",
                                                                                            !signature.empty());
        // Released in the reverse order of acquisition: context, then certificate, then store.
        core.DestroySignContext(context);
        core.FreeCertificate(signer);
        core.CloseCertificateStore(store, 0);
        // Returned so SignAndVerify can verify the signature with the same core.
        return signature;
    };

    // Scenarios run in this order, and a prepare step only sets what its own scenario needs, so
    // settings written earlier can still be present later.
    const std::vector<Scenario> scenarios = {
        {"SignatureSizeDefault", nothing,
         [](IPdfCore& core) {
             // Starts at 0, so a call that leaves the out value alone shows as size=0.
             std::uint32_t size = 0;
             core.GetSignatureSize(&size);
             return Observed()("size", size);
         }},
        {"SignatureSizeStored", [&] { setDword(userHive(), u"SignatureSize", 70000); },
         [](IPdfCore& core) {
             std::uint32_t size = 0;
             core.GetSignatureSize(&size);
             return Observed()("size", size);
         }},
        {"ErrorTexts", nothing,
         [](IPdfCore& core) {
             Observed seen;
             // One error text per code, recorded in the order the codes are listed.
             for (const std::uint32_t code : {0u, 5u, 0x80090027u, 0x80070002u, 0x12345678u}) {
                 Zarvena::CWStringProxy text;
                 core.GetErrorText(code, &text);
                 seen("text", text.str());
             }
             return seen;
         }},
        {"LanguageMissing", [&] { deleteKey(userHive(), kProductKey); },
         [](IPdfCore& core) {
             // LanguageMissing deletes the whole product key first, so no Language value is
             // present for this call.
             Zarvena::CWStringProxy tag;
             core.GetLanguage(&tag);
             return Observed()("tag", tag.str());
         }},
        {"LanguageEnglish", [&] { setText(userHive(), kProductKey, u"Language", u"EN"); },
         [](IPdfCore& core) {
             Zarvena::CWStringProxy tag;
             core.GetLanguage(&tag);
             return Observed()("tag", tag.str());
         }},
        {"ShowHostWindowOne", [&] { setDword(userHive(), u"bShowAcrobatWnd", 1); },
         [](IPdfCore& core) {
             // Starts at 7, a value neither 0 nor 1, so a call that leaves the flag untouched is
             // visible.
             std::uint8_t flag = 7;
             core.GetShowHostWindow(&flag);
             return Observed()("flag", int(flag));
         }},
        {"ShowHostWindowZero", [&] { setDword(userHive(), u"bShowAcrobatWnd", 0); },
         [](IPdfCore& core) {
             std::uint8_t flag = 7;
             core.GetShowHostWindow(&flag);
             return Observed()("flag", int(flag));
         }},
        {"ShowHostWindowMissing",
         [&] {
             Hive hive = userHive();
             // The values are copied into a list first, so deleting one does not disturb the loop;
             // only bShowAcrobatWnd is removed and the rest of the key stays.
             const auto values = hive.values(kProductKey);
             for (const auto& value : values)
                 if (value.name == u"bShowAcrobatWnd") hive.deleteValue(kProductKey, value.name);
         },
         [](IPdfCore& core) {
             std::uint8_t flag = 7;
             core.GetShowHostWindow(&flag);
             return Observed()("flag", int(flag));
         }},
        {"DefaultHandlerNotWanted", [&] { deleteKey(machineHive(), kProductKey); },
         [](IPdfCore& core) { return Observed()("registered", core.RegisterDefaultHandler("Exchange-Pro", 20, 20)); }},
        {"DefaultHandlerRegistered",
         [&] {
             // Sets UseAsDefaultHandler and InstallDate in the machine hive and removes the user's
             // LoadDate key, giving both runs the same start.
             setDword(machineHive(), u"UseAsDefaultHandler", 1);
             setText(machineHive(), kProductKey, u"InstallDate", u"2024.01.02 03:04:05");
             deleteKey(userHive(), u"Software\\Zarvena\\PDF\\LoadDate");
         },
         [](IPdfCore& core) { return Observed()("registered", core.RegisterDefaultHandler("Exchange-Pro", 20, 20)); }},
        {"ReadFileData", nothing,
         [&](IPdfCore& core) {
             Observed seen;
             std::uint32_t length = 0;
             // A null buffer asks only for the length, which the exact-size read below then uses.
             seen("query", core.ReadFileData(png_.c_str(), nullptr, &length))("length", length);
             // Filled with 0xEE so bytes the call does not write stay recognisable in the hex
             // record.
             Bytes exact(length, 0xEE);
             seen("read", core.ReadFileData(png_.c_str(), exact.data(), &length))
                 .bytes("bytes", exact.data(), exact.size());
             Bytes larger(length + 1, 0xEE);
             // Passes a length one above the file size, so the call sees a buffer that does not
             // match; the buffer's contents are recorded afterwards.
             length = static_cast<std::uint32_t>(larger.size());
             seen("wrongLength", core.ReadFileData(png_.c_str(), larger.data(), &length))("length", length)
                 .bytes("untouched", larger.data(), larger.size());
             // Preset to 5 to show whether a missing file resets the length or leaves it.
             length = 5;
             seen("missing", core.ReadFileData((files / "none").c_str(), nullptr, &length))("length", length);
             seen("nullPath", core.ReadFileData(nullptr, nullptr, &length));
             return seen;
         }},
        {"ImageSizes", nothing,
         [&](IPdfCore& core) {
             Observed seen;
             for (const char* name : {"logo.png", "logo.gif", "logo.jpg", "short.bin", "none"}) {
                 // Both start at 1 so untouched out values show for the non-image and the missing
                 // file.
                 std::uint32_t width = 1, height = 1;
                 seen(name, core.GetImageSize((files / name).c_str(), &width, &height))("width", width)("height",
                                                                                                        height);
             }
             return seen;
         }},
        {"NotACertificate", nothing,
         [](IPdfCore& core) {
             StoreHandle store = nullptr;
             CertificateHandle found = nullptr;
             Observed seen;
             // Seven bytes that are not a certificate.
             seen("found", core.FindCertificate(Zarvena::CBlob("garbage", 7), &store, &found))("certificate",
                                                                                               found != nullptr);
             // A store is closed only if the call handed one back.
             if (store != nullptr) core.CloseCertificateStore(store, 0);
             return seen;
         }},
        {"CertificateOperations", nothing,
         [&](IPdfCore& core) {
             Observed seen;
             StoreHandle store = nullptr;
             CertificateHandle found = nullptr;
             seen("found", core.FindCertificate(Zarvena::CBlob(certificate.data(), certificate.size()), &store,
                                                &found))("store", store != nullptr)("certificate", found != nullptr);
             std::uint32_t length = 0;
             // A first call with a null buffer gets the encoded length; the copy and the
             // off-by-one call below use it.
             core.GetEncodedCertificate(found, nullptr, &length);
             seen("length", length);
             Bytes encoded(length, 0xEE);
             seen("copied", core.GetEncodedCertificate(found, encoded.data(), &length))
                 .bytes("encoded", encoded.data(), encoded.size());
             Bytes off(length + 1, 0xEE);
             // One byte longer than the certificate, with the buffer's contents recorded
             // afterwards.
             std::uint32_t offLength = length + 1;
             seen("offByOne", core.GetEncodedCertificate(found, off.data(), &offLength))
                 .bytes("untouched", off.data(), off.size());
             for (const char* field : {"CN", "DN", "ValidityPeriod", "SerialNumber"}) {
                 Zarvena::CWStringProxy text;
                 core.GetCertificateText(found, field, &text);
                 seen(field, text.str());
             }
             Zarvena::CBlob chain, lengths;
             core.GetCertificateChain(found, &chain, &lengths);
             seen.blob("chain", chain).blob("chainLengths", lengths);
             // The blob starts with six bytes of text, so the record shows whether the export
             // replaced or kept them.
             Zarvena::CBlob all("prefix", 6), allLengths;
             std::int32_t code = 0;
             seen("export", core.ExportCertificates(&all, &allLengths, &code))("code", code)
                 .blob("all", all)
                 .blob("allLengths", allLengths);
             core.FreeCertificate(found);
             core.CloseCertificateStore(store, 0);
             return seen;
         }},
        {"InvalidUse", nothing,
         [](IPdfCore& core) {
             Observed seen;
             // Each call gets a null context or null signer; code is reset to 0 before each so a
             // stale code from the previous call is not recorded.
             const std::uint8_t byte = 1;
             std::int32_t code = 0;
             seen("update", core.UpdateSign(nullptr, &byte, 1, 1, &code))("code", code);
             code = 0;
             // Starts as four known bytes, so the record shows whether a failed FinishSign clears
             // the blob or leaves it.
             Zarvena::CBlob signature("keep", 4);
             seen("finish", core.FinishSign(nullptr, CadesT, &signature, &code))("code", code)
                 .blob("signature", signature);
             code = 0;
             // An empty string is passed here, where the sign lambda passes null.
             seen("begin", core.BeginSign(nullptr, u"", 0, 0, SignOptions{}, nullptr, &code))("code", code);
             code = 0;
             seen("verify", core.UpdateVerify(nullptr, &byte, 1, 1, &code))("code", code);
             code = 0;
             std::uint32_t size = 0;
             seen("token", core.GetTimestampToken(nullptr, nullptr, &size, &code))("size", size)("code", code);
             // Left at its default values; with a null context the record shows whatever
             // GetVerifyResult leaves in it.
             VerifyResult result;
             core.GetVerifyResult(nullptr, &result);
             seen("digest", result.DigestValidity)("trust", result.TrustFlags)("signature", result.SignatureValidity)(
                 "identity", result.IdentityStatus);
             return seen;
         }},
        {"SignAndVerify", nothing,
         [&](IPdfCore& core) {
             Observed seen;
             // Signing records into the same sequence, so its results are compared as part of this
             // scenario.
             const Zarvena::CBlob signature = sign(core, seen);
             VerifyContext* context = nullptr;
             core.CreateVerifyContext(&context);
             seen("verifyContext", context != nullptr);
             // Starts as "none" so a call that does not set the time is visible.
             Zarvena::CStringProxy time("none");
             std::int32_t cades = 0, code = 0;
             // When signing produced nothing, BeginVerify gets these two fixed bytes instead, so
             // both runs still go through the same verify calls.
             const Bytes signatureBytes = signature.empty() ? Bytes{0x30, 0x00} : signature.bytes();
             seen("beginVerify",
                  core.BeginVerify(certificate.data(), static_cast<std::uint32_t>(certificate.size()),
                                   signatureBytes.data(), static_cast<std::uint32_t>(signatureBytes.size()), context,
                                   &time, &cades, &code))("time", time.str())("cades", cades)("code", code);
             std::uint32_t size = 0;
             code = 0;
             seen("token", core.GetTimestampToken(context, nullptr, &size, &code))("size", size)("code", code);
             code = 0;
             // The whole data in one call with the final flag set, unlike the chunked signing.
             seen("updateVerify", core.UpdateVerify(context, data.data(), static_cast<std::uint32_t>(data.size()), 1,
                                                    &code))("code", code);
             VerifyResult result;
             core.GetVerifyResult(context, &result);
             seen("digest", result.DigestValidity)("trust", result.TrustFlags)("signature", result.SignatureValidity)(
                 "identity", result.IdentityStatus);
             core.DestroyVerifyContext(context);
             return seen;
         }},
    };

    for (const Scenario& scenario : scenarios) {
        scenario.prepare();
        // The reference result from the core in this process.
        const Observed expected = scenario.run(direct);
        // prepare runs again before the proxied run, so whatever the direct run changed is put
        // back to the same start.
        scenario.prepare();
        const Observed seen = scenario.run(proxied);
        EXPECT_EQ(seen.lines, expected.lines) << scenario.name;
    }
    // Files other than images are not served to the sandbox (the core in
    // this process reads them).
    const std::string note = (files / "note.txt").string();
    // Written only after the scenarios, so it never appears in their records.
    writeFile(note, Bytes(100, 'n'));
    std::uint32_t noteLength = 0;
    EXPECT_TRUE(direct.ReadFileData(note.c_str(), nullptr, &noteLength));
    EXPECT_FALSE(proxied.ReadFileData(note.c_str(), nullptr, &noteLength));

    // Operations whose true result does not travel: the proxy answers true
    // whenever the exchange worked.
    std::uint32_t size = 0;
    // These calls return a fixed true in the core, so the scenarios compare only their out values;
    // here the proxy itself is checked.
    EXPECT_TRUE(proxied.GetSignatureSize(&size));
    Zarvena::CWStringProxy text;
    EXPECT_TRUE(proxied.GetErrorText(5, &text));
    EXPECT_TRUE(proxied.FreeCertificate(nullptr));
    EXPECT_TRUE(proxied.CloseCertificateStore(nullptr, 0));
}

TEST_F(BrokerProcessTest, WrongTagDrawsNoReplyAndServingGoesOn) {
    CoreProxy& proxy = connect();
    // An argument list that does not fit what the broker expects for UpdateSign; it is sent
    // straight through the client's channel, bypassing the proxy.
    const std::array bad{zv::ipc::Argument::handle(0), zv::ipc::Argument::string("chunk"),
                         zv::ipc::Argument::number(1)};
    ASSERT_EQ(zv::ipc::sendMessage(connector_->client()->channel(), zv::ipc::request::UpdateSign, bad), zv::ipc::IpcOk);
    std::uint32_t size = 0;
    // Had the broker answered, this call would meet reply 43 and fail.
    EXPECT_TRUE(proxy.GetSignatureSize(&size));
    // 51200 is the size this broker reports; BrokerExitsWithZeroWhenTheHostEnds expects the same
    // value.
    EXPECT_EQ(size, 51200u);
    // The broker logs the rejected message to its stderr.
    EXPECT_THAT(starter_->broker().stderrText(), testing::HasSubstr("zvpdfbroker: !! svc:OnMsgArgCountError"));
}

// Another process of this user is refused and logged; the host is served;
// once it is, nobody else gets in; and the broker outlives the connection.
TEST_F(BrokerProcessTest, OnlyTheHostIsServedOnce) {
    // Filled by startBroker with the channel name the broker listens on.
    std::array<char16_t, zv::ipc::kChannelNameUnits> channel{};
    const pid_t broker = starter_->startBroker(u"zvpdfbroker", channel);
    ASSERT_GT(broker, 0);
    const fs::path socket = socketPath();
    // Polls up to 1000 times, every 10 ms, about 10 s, for the socket file to appear.
    for (int i = 0; i < 1000 && !fs::exists(socket); ++i) std::this_thread::sleep_for(10ms);

    // The forked child has a pid other than the host's, so the broker must treat it as an
    // outsider.
    const pid_t intruder = ::fork();
    if (intruder == 0) {
        ::alarm(20);
        const int fd = connectTo(socket);
        char byte;
        // Let in by the kernel, then closed by the broker without a word.
        ::_exit(fd >= 0 && ::read(fd, &byte, 1) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(intruder, &status, 0), intruder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    CoreProxy& proxy = connect();
    std::uint32_t size = 0;
    EXPECT_TRUE(proxy.GetSignatureSize(&size));
    // The broker's log names the refused process by its pid.
    EXPECT_THAT(starter_->broker().stderrText(),
                testing::HasSubstr("refused a connection from process " + std::to_string(intruder)));

    // Once the host is served, a new connect fails; connectTo keeps errno from connect for the
    // check below.
    EXPECT_EQ(connectTo(socket), -1);
    EXPECT_EQ(errno, ECONNREFUSED);

    // The proxy goes first because it uses the connector's client; dropping both closes this
    // host's connection.
    proxy_.reset();
    connector_.reset();
    // No exit status within 300 ms means the broker is still running after its client left.
    EXPECT_FALSE(starter_->broker().waitExit(300ms).has_value()) << "the broker left with its client";
}

// The host connects, leaves contexts open and ends: the broker gives them
// back to the core and exits with 0 (under the sanitizers: without leaks).
TEST_F(BrokerProcessTest, BrokerExitsWithZeroWhenTheHostEnds) {
    // A fixed channel name, so the host process can work out the socket path on its own.
    const std::string channel = "host-ends";
    const fs::path socket = *zv::ipc::ChannelPath::socketPath(u"host-ends", nullptr);
    // The host's steps run in a process of their own; each failing step returns a different code,
    // 10, 11 or 12, which host.end() reports.
    HostProcess host([&] {
        for (int i = 0; i < 1000 && !fs::exists(socket); ++i) std::this_thread::sleep_for(10ms);
        const int fd = connectTo(socket);
        if (fd < 0) return 10;
        // Builds a client directly on the raw descriptor, without BrokerConnector.
        zv::ipc::IpcClient client(std::make_unique<zv::ipc::SocketChannel>(Zarvena::UniqueFd(fd)));
        CoreProxy proxy(client);
        std::uint32_t size = 0;
        SignContext* sign = nullptr;
        VerifyContext* verify = nullptr;
        if (!proxy.GetSignatureSize(&size) || size != 51200) return 11;
        // Both contexts are created and never destroyed, so the broker must release them itself
        // when the host ends.
        if (!proxy.CreateSignContext(&sign) || !proxy.CreateVerifyContext(&verify)) return 12;
        return 0;
    });
    // The broker is given the host process's pid, so only that process is served.
    ChildProcess broker(brokerArgs(channel, std::to_string(host.pid())), sandbox_.dir() / "host-ends.err");
    // Still running after 500 ms: the broker waits while its host lives.
    EXPECT_FALSE(broker.waitExit(500ms).has_value());
    EXPECT_EQ(host.end(), 0);
    // Once the host has ended, the broker must exit by itself with 0; its stderr is shown
    // otherwise.
    EXPECT_EQ(broker.waitExit(30s), 0) << broker.stderrText();
}

// Signs with a time stamp through the broker and checks the result with the
// core of this process. Needs the signing and verification engines.
TEST_F(BrokerProcessTest, CadesTRoundTrip) {
    installTestPki();
    IPdfCore& direct = *GetPdfCoreInterface();
    // Probe contexts from the direct core: a null context means that engine is absent, and the
    // test is skipped instead of failed.
    SignContext* probe = nullptr;
    direct.CreateSignContext(&probe);
    if (probe == nullptr) GTEST_SKIP() << "the signing engine is not in this build";
    direct.DestroySignContext(probe);
    VerifyContext* verifyProbe = nullptr;
    direct.CreateVerifyContext(&verifyProbe);
    if (verifyProbe == nullptr) GTEST_SKIP() << "the verification engine is not in this build";
    direct.DestroyVerifyContext(verifyProbe);

    IPdfCore& proxy = connect();
    const Bytes certificate = pkiBytes("ee-2012-256.cer");
    Bytes document(100000);
    // Byte i is i * 7 modulo 256, so the document has no long runs of one value.
    for (std::size_t i = 0; i < document.size(); ++i) document[i] = static_cast<std::uint8_t>(i * 7);

    StoreHandle store = nullptr;
    CertificateHandle signer = nullptr;
    ASSERT_TRUE(proxy.FindCertificate(Zarvena::CBlob(certificate.data(), certificate.size()), &store, &signer));
    SignContext* context = nullptr;
    ASSERT_TRUE(proxy.CreateSignContext(&context));
    SignOptions options;
    // The time-stamp server address comes from the ZV_TSA_URL setting of the test PKI.
    options.tspAddress = Zarvena::text::utf8ToUtf16(TestPki::url("ZV_TSA_URL"));
    options.useTsp = 1;
    std::int32_t code = 0;
    // BeginSign, UpdateSign and FinishSign report success as 0, not as true; the out code is shown
    // on failure.
    ASSERT_EQ(proxy.BeginSign(signer, nullptr, 0, 0, options, context, &code), 0u) << code;
    for (std::size_t offset = 0; offset < document.size(); offset += 8192) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(8192, document.size() - offset));
        // 100000 bytes make 12 pieces of 8192 and a last one of 1696, which carries the final
        // flag.
        ASSERT_EQ(proxy.UpdateSign(context, document.data() + offset, n, offset + n == document.size(), &code), 0u);
    }
    Zarvena::CBlob signature;
    ASSERT_EQ(proxy.FinishSign(context, CadesT, &signature, &code), 0u) << code;
    EXPECT_TRUE(proxy.DestroySignContext(context));
    EXPECT_TRUE(proxy.FreeCertificate(signer));
    // Everything the broker opened is released before the signature is checked, so a failed check
    // leaves nothing open in the broker.
    EXPECT_TRUE(proxy.CloseCertificateStore(store, 0));
    ASSERT_FALSE(signature.empty());

    VerifyContext* verify = nullptr;
    // The signature made by the broker is verified by the core of this process.
    ASSERT_TRUE(direct.CreateVerifyContext(&verify));
    Zarvena::CStringProxy time;
    std::int32_t cades = 0;
    code = 0;
    ASSERT_EQ(direct.BeginVerify(certificate.data(), static_cast<std::uint32_t>(certificate.size()), signature.pbData(),
                                 signature.cbData(), verify, &time, &cades, &code),
              0u)
        << code;
    EXPECT_EQ(cades, CadesT);
    // A non-empty time shows that the time stamp was found in the signature.
    EXPECT_FALSE(time.empty());
    ASSERT_EQ(direct.UpdateVerify(verify, document.data(), static_cast<std::uint32_t>(document.size()), 1, &code), 0u);
    VerifyResult result;
    EXPECT_TRUE(direct.GetVerifyResult(verify, &result));
    EXPECT_EQ(result.DigestValidity, 7);
    EXPECT_GE(result.SignatureValidity, 3);
    direct.DestroyVerifyContext(verify);
}

// --- the socket's life -------------------------------------------------------

bool isSocket(const fs::path& path) {
    // lstat does not follow a symbolic link, so only a real socket file counts.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool waitForSocket(const fs::path& path) {
    // Polls up to 1000 times, every 10 ms, then checks once more for the result.
    for (int i = 0; i < 1000 && !isSocket(path); ++i) std::this_thread::sleep_for(10ms);
    return isSocket(path);
}

// A socket file left by a broker that was killed is replaced; one that a
// broker listens on still stops a second broker for the channel.
TEST_F(BrokerProcessTest, StaleSocketIsReplacedALiveOneIsNot) {
    // Channel "stale", shared by the leftover socket and both brokers below.
    const fs::path socket = *zv::ipc::ChannelPath::socketPath(u"stale", nullptr);
    // The socket's folder must exist before bind can create the file in it.
    ASSERT_TRUE(zv::ipc::ChannelPath::prepareFolder(socket.parent_path(), nullptr));
    {
        // Bound and closed without unlinking: what a killed broker leaves.
        const Zarvena::UniqueFd left(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        // bind creates the socket file; the descriptor closes at the end of the block without
        // unlinking, and nothing ever listens.
        ASSERT_EQ(::bind(left.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ASSERT_TRUE(isSocket(socket));
    // The file is a socket, yet nobody listens on it, so connect fails.
    ASSERT_EQ(connectTo(socket), -1);

    // A host process with no steps, giving the brokers a living host pid.
    HostProcess host;
    ChildProcess first(brokerArgs("stale", std::to_string(host.pid())), sandbox_.dir() / "first.err");
    // Listening: a connection is taken (and refused: not the host).
    bool listening = false;
    // A connect that succeeds means the first broker now listens; each such connection is closed
    // at once and is refused by the broker as not the host.
    for (int i = 0; i < 1000 && !listening; ++i) {
        const int fd = connectTo(socket);
        listening = fd >= 0;
        if (fd >= 0)
            ::close(fd);
        else
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(listening) << first.stderrText();
    // The refused connections must not end the first broker.
    EXPECT_FALSE(first.waitExit(100ms).has_value()) << first.stderrText();

    ChildProcess second(brokerArgs("stale", std::to_string(host.pid())), sandbox_.dir() / "second.err");
    // The second broker must exit with 1 while the first still listens.
    EXPECT_EQ(second.waitExit(10s), 1);
    EXPECT_NE(second.stderrText().find("Address already in use"), std::string::npos) << second.stderrText();
    // The second broker must leave the live socket file in place.
    EXPECT_TRUE(isSocket(socket)) << "the live broker's socket was taken away";
    EXPECT_EQ(host.end(), 0);
    // With its host ended, the first broker exits with 0 and removes its socket file.
    EXPECT_EQ(first.waitExit(30s), 0) << first.stderrText();
    EXPECT_FALSE(fs::exists(socket));
}

// Ended from outside, the broker removes its socket and still ends by the
// signal.
TEST_F(BrokerProcessTest, TerminationRemovesTheSocket) {
    // Each signal gets its own channel, host and broker, so a failure under one does not affect
    // the next.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::u16string channel = u"ended-" + Zarvena::text::utf8ToUtf16(std::to_string(sig));
        const fs::path socket = *zv::ipc::ChannelPath::socketPath(channel, nullptr);
        HostProcess host;
        ChildProcess broker(brokerArgs(Zarvena::text::utf16ToUtf8(channel), std::to_string(host.pid())),
                            sandbox_.dir() / "ended.err");
        ASSERT_TRUE(waitForSocket(socket)) << broker.stderrText();
        ::kill(broker.pid(), sig);
        // waitExit reports 128 plus the signal number, for example SIGTERM 15 gives 143, SIGINT
        // 130 and SIGHUP 129.
        EXPECT_EQ(broker.waitExit(30s), 128 + sig) << broker.stderrText();
        EXPECT_FALSE(fs::exists(socket));
    }
}

// XDG_RUNTIME_DIR names a folder that is not there: the broker does not make
// the session's folder, and says so whatever the debug setting.
TEST_F(BrokerProcessTest, MissingRuntimeFolderIsAClearError) {
    const fs::path missing = sandbox_.dir() / "no-such-runtime";
    // Kept so the variable can be restored for later tests.
    const std::string saved = std::getenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_RUNTIME_DIR", missing.c_str(), 1);
    ::unsetenv("ZVPDF_DEBUG");
    HostProcess host;
    ChildProcess broker(brokerArgs("no-runtime", std::to_string(host.pid())), sandbox_.dir() / "runtime.err");
    const auto status = broker.waitExit(30s);
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_EQ(status, 1);
    const std::string err = broker.stderrText();
    EXPECT_NE(err.find(missing.string()), std::string::npos) << err;
    EXPECT_NE(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
    // The broker must not create the missing folder.
    EXPECT_FALSE(fs::exists(missing)) << "the runtime folder was created";
}

}  // namespace

namespace {

bool mapsTheToolkit(pid_t process) {
    // Reads the process's memory map from /proc, which lists every file mapped into it.
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    // Any mapped library whose path contains libQt6 counts as the toolkit being loaded.
    return text.find("libQt6") != std::string::npos;
}

}  // namespace

// Requests without a window never load the dialogs library (nor the GUI
// toolkit); a dialog request shows the dialog in the broker, whose answer
// comes back through the wire.
TEST_F(BrokerProcessTest, OnlyDialogRequestsBringTheToolkit) {
    installTestPki();
    // Links an installed layout into the sandbox with the UI library, and the variable below
    // points the broker at it.
    testsupport::linkInstalledLayout(sandbox_.dir() / "install", ZV_LIBRARY_DIR, ZV_UI_LIBRARY);
    ::setenv("ZVPDF_INSTALL_DIR", (sandbox_.dir() / "install").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path script = sandbox_.dir() / "about.txt";
    // The script drives the about dialog: select Russian, then click close.
    std::ofstream(script) << "about check russian 1\nabout click close\n";
    ::setenv("ZVPDF_UI_SCRIPT", script.c_str(), 1);

    IPdfCore& proxy = connect();
    // The broker's pid, for inspecting its memory map.
    const pid_t broker = starter_->broker().pid();
    std::uint32_t size = 0;
    EXPECT_TRUE(proxy.GetSignatureSize(&size));
    Zarvena::CBlob certificates, lengths;
    std::int32_t code = 0;
    EXPECT_EQ(proxy.ExportCertificates(&certificates, &lengths, &code), 0u);
    // After requests that show no window, the toolkit must not be mapped in the broker.
    EXPECT_FALSE(mapsTheToolkit(broker));

    std::int32_t language = -1;
    EXPECT_TRUE(proxy.ShowAboutDialog(0, &language));
    // The language chosen in the dialog comes back through the wire as 1.
    EXPECT_EQ(language, 1) << starter_->broker().stderrText();
    // Showing the dialog loads the toolkit into the broker.
    EXPECT_TRUE(mapsTheToolkit(broker));
    Zarvena::CWStringProxy tag;
    // The core in this process reads the language setting afterwards and finds "RU", the choice
    // made in the broker's dialog.
    GetPdfCoreInterface()->GetLanguage(&tag);
    EXPECT_EQ(tag.str(), u"RU");
    ::unsetenv("ZVPDF_UI_SCRIPT");
    ::unsetenv("QT_QPA_PLATFORM");
}
