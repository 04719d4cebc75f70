// Keys on a token through the key layer: pkcs11: links, opening the key with
// the test token module, CAdES-BES made with it and verified by the openssl
// command line, and the failures a token user meets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PkiTestSupport.h"
#include "StoreToolFixture.h"
#include "TestTokenFolder.h"
#include "pki/cades/CadesBesEncoder.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/keys/KeyError.h"
#include "pki/keys/PinPrompt.h"
#include "pki/keys/PrivateKey.h"
#include "pki/openssl/GostAlgorithms.h"
#include "pki/tokens/TokenUri.h"

namespace {

using namespace zv::pki;
using namespace pkitest;

// ---- links ----

struct UriCase {
    // The link under test and the fields parse() must give for it; an empty string means the link
    // leaves that field empty.
    const char* link;
    const char* token;
    const char* serial;
    // A std::string and not a const char*, because an id may hold a zero byte, as in the third
    // case: std::string("\0\x01", 2) keeps both bytes.
    std::string id;
    const char* modulePath;
};

// Each link must parse to the expected fields, and the link that format() writes must parse back
// to the same fields. moduleName is compared only in that round trip. The cases show that %xx
// escapes are decoded with hex of either case and that attributes may come in any order. They also
// show that attributes and query parameters with no field here (object, type, x-vendor,
// pin-source) are accepted.
TEST(TokenUriTest, ParsesLinksOfRfc7512) {
    const UriCase cases[] = {
        {"pkcs11:token=ZV%20Test%20Token;id=%01", "ZV Test Token", "", "\x01", ""},
        {"pkcs11:serial=ZVT0001;id=%0a%FF;type=private", "", "ZVT0001", "\x0a\xff", ""},
        {"pkcs11:token=A;serial=B;object=ee;id=%00%01?module-path=/usr/lib/x.so", "A", "B", std::string("\0\x01", 2),
         "/usr/lib/x.so"},
        {"pkcs11:id=%02;token=T;x-vendor=1?module-name=t&pin-source=file:/p", "T", "", "\x02", ""},
    };
    for (const UriCase& c : cases) {
        SCOPED_TRACE(c.link);
        const TokenUri uri = TokenUri::parse(c.link);
        EXPECT_EQ(uri.token, c.token);
        EXPECT_EQ(uri.serial, c.serial);
        EXPECT_EQ(uri.id, c.id);
        EXPECT_EQ(uri.modulePath, c.modulePath);
        // The round trip runs on parsed fields and not on the input text, so unknown attributes
        // and parameters dropped by parse() need not come back.
        const TokenUri again = TokenUri::parse(uri.format());
        EXPECT_EQ(again.token, uri.token);
        EXPECT_EQ(again.serial, uri.serial);
        EXPECT_EQ(again.id, uri.id);
        EXPECT_EQ(again.modulePath, uri.modulePath);
        EXPECT_EQ(again.moduleName, uri.moduleName);
    }
}

// Each link lacks what a key needs or is malformed. The list covers a non-pkcs11 scheme, a token
// with no id, an id with no token or serial, a cut escape, a non-hex escape and an id with no
// value. It also covers a module path that is not absolute and a trailing newline.
TEST(TokenUriTest, RefusesLinksThatNameNoKey) {
    for (const char* link :
         {"file:/k.pem", "pkcs11:token=T", "pkcs11:id=%01", "pkcs11:token=T;id=%0", "pkcs11:token=T;id=%zz",
          "pkcs11:token=T;id", "pkcs11:token=T;id=%01?module-path=x.so", "pkcs11:token=T;id=%01\n"}) {
        SCOPED_TRACE(link);
        // parse() must throw a KeyError with BadKeyLink. Returning normally is reported as
        // "accepted", and any other exception type leaves the loop and fails the test.
        try {
            TokenUri::parse(link);
            ADD_FAILURE() << "accepted";
        } catch (const KeyError& e) {
            EXPECT_EQ(e.failure(), KeyFailure::BadKeyLink);
        }
    }
}

// format() escapes ; ? & = and % in the token as lower-case %xx and writes every id byte as %xx.
// It adds type=private and puts the module path after '?', where the space is escaped but the
// slashes are kept.
TEST(TokenUriTest, FormatEscapesWhatMustBe) {
    TokenUri uri;
    uri.token = "Token;1?&=%";
    uri.id = "\x01\xab";
    uri.modulePath = "/opt/my lib/p11.so";
    const std::string link = uri.format();
    EXPECT_EQ(link, "pkcs11:token=Token%3b1%3f%26%3d%25;id=%01%ab;type=private?module-path=/opt/my%20lib/p11.so");
}

// ---- keys ----

class TokenKeyTest : public StoreSandbox {
protected:
    // refill() runs before any test sets a fault, so each test starts from the folder's refilled
    // state. A fault or PIN count left by an earlier test does not carry over.
    void SetUp() override {
        StoreSandbox::SetUp();
        tokens().refill();
        // The last argument 1 overwrites any inherited value. Both this process and the openssl
        // command line that cmsVerifies starts then read the test PKI's configuration.
        setenv("OPENSSL_CONF", TestPki::opensslConf().c_str(), 1);
    }
    void TearDown() override {
        // The prompts that tests install capture their locals by reference, so the prompt is
        // cleared before those locals go away.
        setPinPrompt({});
        StoreSandbox::TearDown();
    }
    // All TokenKeyTest tests share this one folder, which is why SetUp refills it every time.
    static const TestTokenFolder& tokens() { return TestTokenFolder::shared(); }

    // Builds a link to the object with one-byte id on the named token, with the test module's
    // path. link(2) gives "pkcs11:token=ZV%20Test%20Token;id=%02;type=private?module-path=...", as
    // the escaping rules above show.
    static std::string link(char id, const std::string& token = "ZV Test Token") {
        TokenUri uri;
        uri.token = token;
        uri.id = std::string(1, id);
        uri.modulePath = TestTokenFolder::modulePath();
        return uri.format();
    }

    // The certificate as the My store hands it out, linked to a key on the token.
    Certificate stored(const std::string& certificate, const std::string& keyLink) {
        // The certificate goes into the My store together with its key link. The Certificate that
        // add() returns is what openFor receives, so the key is found through the stored link.
        CertStore my = CertStore::openSystem("My", StoreAccess::ReadWrite);
        return my.add(readBytes(pki(certificate)), keyLink);
    }

    // Returns the KeyFailure that openFor throws, or nullopt when the key opens. A call that
    // returns an empty key without throwing also gives nullopt, but EXPECT_TRUE then fails the
    // test.
    static std::optional<KeyFailure> failureOf(const Certificate& certificate, const KeyAccess& access) {
        try {
            const PrivateKey key = PrivateKey::openFor(certificate, access);
            EXPECT_TRUE(key);
        } catch (const KeyError& e) {
            return e.failure();
        }
        return std::nullopt;
    }

    // The digest is chosen by gostDigestOid from the certificate's public key algorithm, so each
    // GOST key size gets its matching hash. Token errors raised while signing reach the caller
    // from here, and TokenPulledOutWhileSigningIsAKeyError relies on that.
    std::vector<std::uint8_t> signBes(const Certificate& cert, const PrivateKey& key, const std::string& data) {
        zv::pki::cades::CadesBesEncoder encoder(cert.encoding(), key.get(),
                                                gostDigestOid(cert.publicKeyAlgorithmOid()));
        encoder.update(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
        return encoder.finish();
    }

    // Holds the stderr of the last cmsVerifies run so a failed expectation can print it.
    std::string lastVerify;  // openssl's errors
    // Each call overwrites sig.der and data.bin in dir(). The chain comes from ca-chain.pem,
    // "-purpose any" keeps key-usage purposes out of the check, and the result is true only when
    // openssl exits with status 0.
    bool cmsVerifies(const std::vector<std::uint8_t>& signature, const std::string& data) {
        writeBytes(dir() / "sig.der", std::string(signature.begin(), signature.end()));
        writeBytes(dir() / "data.bin", data);
        const auto result = openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", (dir() / "sig.der").string(),
                                     "-content", (dir() / "data.bin").string(), "-CAfile", pki("ca-chain.pem").string(),
                                     "-purpose", "any", "-out", "/dev/null"},
                                    dir());
        lastVerify = result.err;
        return result.status == 0;
    }
};

struct SignCase {
    const char* name;
    const char* certificate;
    char id;
    // An empty string means no fault. Otherwise the fault is set on token-a before the key is
    // opened, so both the opening and every signature go through it.
    const char* fault;  // none, or "no-raw-sign": the data goes to the token
};

// Makes gtest print a case by its name instead of by its bytes.
void PrintTo(const SignCase& c, std::ostream* os) { *os << c.name; }

class TokenKeySigning : public TokenKeyTest, public ::testing::WithParamInterface<SignCase> {};

// Each key must open with the right PIN and match its certificate. Its CAdES-BES signature must
// verify with openssl, fail for changed data, and verify again for a second document signed with
// the same open key.
TEST_P(TokenKeySigning, CadesBesVerifiesWithOpenssl) {
    const SignCase& c = GetParam();
    if (*c.fault != '\0') tokens().setFault("token-a", c.fault);
    const Certificate cert = stored(c.certificate, link(c.id));
    const std::u16string pin = u"87654321";
    // In the second member, false means the given PIN is used and no prompt is shown. With an
    // empty PIN that gives PinRequired, as the failures test shows.
    const PrivateKey key = PrivateKey::openFor(cert, KeyAccess{pin, false});
    ASSERT_TRUE(key);
    EXPECT_TRUE(key.matches(cert));
    const std::string data = "a document signed with a key that never leaves its token\n";
    const auto signature = signBes(cert, key, data);
    EXPECT_TRUE(cmsVerifies(signature, data)) << lastVerify;
    // Appending "!" to the data must make verification fail.
    EXPECT_FALSE(cmsVerifies(signature, data + "!")) << "the signature covers the data";
    // The same key signs again (a batch of documents).
    EXPECT_TRUE(cmsVerifies(signBes(cert, key, data + "2"), data + "2")) << lastVerify;
}

// Ids 1, 2 and 3 are the three GOST keys of token-a. The last three cases repeat them under the
// "no-raw-sign" fault, and the lambda names each instantiation after its name field.
INSTANTIATE_TEST_SUITE_P(Keys, TokenKeySigning,
                         ::testing::Values(SignCase{"Gost2001", "ee-2001.cer", 1, ""},
                                           SignCase{"Gost2012_256", "ee-2012-256.cer", 2, ""},
                                           SignCase{"Gost2012_512", "ee-2012-512.cer", 3, ""},
                                           SignCase{"Gost2001OnToken", "ee-2001.cer", 1, "no-raw-sign"},
                                           SignCase{"Gost2012_256OnToken", "ee-2012-256.cer", 2, "no-raw-sign"},
                                           SignCase{"Gost2012_512OnToken", "ee-2012-512.cer", 3, "no-raw-sign"}),
                         [](const auto& param) { return std::string(param.param.name); });

// Each case must end in one specific KeyFailure without using up a PIN try. "Unknown token" and
// "token not inserted" both give TokenAbsent, and link(1) points at the 2001 key while the
// certificate is the 2012-256 one, which gives KeyMismatch.
TEST_F(TokenKeyTest, FailuresATokenUserMeets) {
    struct Case {
        const char* name;
        const char* certificate;
        std::string link;
        const char* fault;  // on token-a
        const char16_t* pin;
        KeyFailure expected;
    };
    const Case cases[] = {
        {"no PIN and no prompt", "ee-2012-256.cer", link(2), "", u"", KeyFailure::PinRequired},
        {"token not inserted", "ee-2012-256.cer", link(2), "removed", u"87654321", KeyFailure::TokenAbsent},
        {"unknown token", "ee-2012-256.cer", link(2, "Other Token"), "", u"87654321", KeyFailure::TokenAbsent},
        {"no such key", "ee-2012-256.cer", link(9), "", u"87654321", KeyFailure::TokenKeyMissing},
        {"the key of another certificate", "ee-2012-256.cer", link(1), "", u"87654321", KeyFailure::KeyMismatch},
        {"no 512-bit mechanism", "ee-2012-512.cer", link(3), "no-gost-2012-512", u"87654321",
         KeyFailure::MechanismUnsupported},
        {"module missing", "ee-2012-256.cer", "pkcs11:token=T;id=%02?module-path=/nonexistent/p11.so", "", u"87654321",
         KeyFailure::TokenModuleMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilling on every round means a fault from one case cannot reach the next.
        tokens().refill();
        if (*c.fault != '\0') tokens().setFault("token-a", c.fault);
        EXPECT_EQ(failureOf(stored(c.certificate, c.link), KeyAccess{c.pin, false}), c.expected);
        // Every case gives either no PIN or the correct PIN, so the counter must stay at the 3
        // that refill() leaves.
        EXPECT_EQ(tokens().retriesLeft("token-a"), 3) << "no PIN try was spent";
    }
}

// The counter goes 3, 2, 1, 0 over three wrong PINs, and the third one reports PinLocked instead
// of WrongPin. Once locked, even the correct PIN fails, and the prompt is only asked during the
// first call.
TEST_F(TokenKeyTest, WrongPinIsTriedOnceAndLocksAtZero) {
    const Certificate cert = stored("ee-2012-256.cer", link(2));
    int prompts = 0;
    setPinPrompt([&](const PinPromptRequest&) -> std::optional<std::u16string> {
        ++prompts;
        return u"11111111";
    });
    // An empty PIN with the second member true lets the PIN come from the prompt, which returns a
    // wrong one.
    EXPECT_EQ(failureOf(cert, KeyAccess{u"", true}), KeyFailure::WrongPin);
    EXPECT_EQ(prompts, 1) << "a wrong PIN is not asked again";
    EXPECT_EQ(tokens().retriesLeft("token-a"), 2) << "exactly one try spent";
    // With false, the given PIN is used and the prompt is not called, so prompts stays at 1
    // through the end.
    EXPECT_EQ(failureOf(cert, KeyAccess{u"22222222", false}), KeyFailure::WrongPin);
    EXPECT_EQ(tokens().retriesLeft("token-a"), 1);
    // The last try: the message says the token is now locked.
    try {
        PrivateKey::openFor(cert, KeyAccess{u"33333333", false});
        ADD_FAILURE() << "opened with a wrong PIN";
    } catch (const KeyError& e) {
        EXPECT_EQ(e.failure(), KeyFailure::PinLocked);
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    EXPECT_EQ(tokens().retriesLeft("token-a"), 0);
    // At zero tries left, the correct PIN is refused as well.
    EXPECT_EQ(failureOf(cert, KeyAccess{u"87654321", false}), KeyFailure::PinLocked) << "locked even for the PIN";
    EXPECT_EQ(prompts, 1);
}

// The prompt supplies the PIN and is told which certificate it is for. While a key opened that way
// stays alive, a second key on the same token opens with no PIN and no prompt. A prompt that
// returns nullopt gives PromptRefused for a key on the other token.
TEST_F(TokenKeyTest, PromptGivesThePinWhenNoneIsGiven) {
    const Certificate cert = stored("ee-2012-512.cer", link(3));
    std::u16string asked;
    setPinPrompt([&](const PinPromptRequest& request) -> std::optional<std::u16string> {
        asked = request.subject;
        return u"87654321";
    });
    // key lives to the end of the test, which keeps token-a logged in during the check at the next
    // openFor.
    const PrivateKey key = PrivateKey::openFor(cert, KeyAccess{u"", true});
    EXPECT_TRUE(key);
    EXPECT_FALSE(asked.empty()) << "the prompt names the certificate";
    // From here on the prompt refuses, so any success below cannot come from a PIN it gave.
    setPinPrompt([](const PinPromptRequest&) -> std::optional<std::u16string> { return std::nullopt; });
    EXPECT_EQ(failureOf(stored("ee-2001.cer", link(1)), KeyAccess{u"", false}), std::nullopt)
        << "the token stays logged in while a key of it is open";
    EXPECT_EQ(failureOf(stored("ee-legal.cer", link(0x0a, "ZV Spare Token")), KeyAccess{u"", true}),
              KeyFailure::PromptRefused);
}

// The key is opened while the token is present and signs once. After the token is marked removed,
// the next signature must throw KeyError with TokenRemoved and a message that names the token's
// label.
TEST_F(TokenKeyTest, TokenPulledOutWhileSigningIsAKeyError) {
    const Certificate cert = stored("ee-2012-256.cer", link(2));
    const PrivateKey key = PrivateKey::openFor(cert, KeyAccess{u"87654321", false});
    ASSERT_TRUE(cmsVerifies(signBes(cert, key, "first"), "first")) << lastVerify;
    tokens().setFault("token-a", "removed");
    try {
        signBes(cert, key, "second");
        ADD_FAILURE() << "signed without the token";
    } catch (const KeyError& e) {
        EXPECT_EQ(e.failure(), KeyFailure::TokenRemoved);
        EXPECT_NE(std::string(e.what()).find("ZV Test Token"), std::string::npos) << e.what();
    }
}

}  // namespace

// ---- zvpdfstore tokens, import --token ----

class TokenStoreTool : public StoreToolTest {
protected:
    // The tool finds this fixture's own token folder through ZV_TEST_TOKEN_DIR and the test module
    // through ZVPDF_PKCS11_MODULE, so faults set on tokens_ reach the tool.
    void SetUp() override {
        StoreToolTest::SetUp();
        setenv("ZV_TEST_TOKEN_DIR", tokens_.root().c_str(), 1);
        setenv("ZVPDF_PKCS11_MODULE", TestTokenFolder::modulePath().c_str(), 1);
    }
    void TearDown() override {
        // Removes the module setting so it does not outlast the test.
        unsetenv("ZVPDF_PKCS11_MODULE");
        StoreToolTest::TearDown();
    }
    // Each TokenStoreTool test gets its own folder instead of the shared one that TokenKeyTest
    // uses.
    TestTokenFolder tokens_;
};

// "tokens" lists each token's label and serial and each certificate id with its file's stem. It
// shows thumbprints with the key's state, and a token marked removed is left out. Removing token-b
// hides "ZV Spare Token", so token-b carries that label.
TEST_F(TokenStoreTool, TokensListsTheTokensAndTheirCertificates) {
    const RunResult r = tool({"tokens"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* expected :
         {"Token: ZV Test Token\n", "Serial number: ZVT0001", "Token: ZV Spare Token\n",
          "Certificate id 02 (ee-2012-256)", "Certificate id 0a (ee-legal)", "Certificate id 04 (ee-nokey)"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << " in\n" << r.out;
    const Certificate cert = Certificate::decode(readBytes(pki("ee-2012-512.cer")));
    EXPECT_NE(r.out.find(cert.thumbprint() + ", key on the token"), std::string::npos) << r.out;
    const Certificate noKey = Certificate::decode(readBytes(pki("ee-nokey.cer")));
    // The ee-nokey certificate must be reported with "key not seen before login".
    EXPECT_NE(r.out.find(noKey.thumbprint() + ", key not seen before login"), std::string::npos) << r.out;

    tokens_.setFault("token-b", "removed");
    const RunResult without = tool({"tokens"});
    EXPECT_EQ(without.out.find("ZV Spare Token"), std::string::npos) << "a removed token is not listed";
}

TEST_F(TokenStoreTool, ImportLinksTheCertificateToItsKeyOnTheToken) {
    // The id is given in upper case ("0A"), yet the stored link holds the byte 0x0a. The serial is
    // stored too although only the label was given.
    const RunResult r = tool({"import", "--token", "ZV Spare Token", "--id", "0A"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Certificate stored =
        CertStore::openSystem("My", StoreAccess::ExistingReadOnly).findExisting(readBytes(pki("ee-legal.cer")));
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored.keyLink());
    const TokenUri uri = TokenUri::parse(*stored.keyLink());
    EXPECT_EQ(uri.token, "ZV Spare Token");
    EXPECT_EQ(uri.serial, "ZVT0002");
    EXPECT_EQ(uri.id, "\x0a");
    // The stored module path is absolute, so the link does not depend on the working directory.
    EXPECT_EQ(uri.modulePath, fs::absolute(TestTokenFolder::modulePath()).string());
    const RunResult list = tool({"list"});
    EXPECT_NE(list.out.find("Key:      on a token"), std::string::npos) << list.out;
    // The link opens the key, with the module named in it alone.
    unsetenv("ZVPDF_PKCS11_MODULE");
    EXPECT_TRUE(PrivateKey::openFor(stored, KeyAccess{u"24682468", false}));
}

// Argument errors exit with status 2 (id missing, odd-length or non-hex, a store other than My,
// --key). A token or certificate that cannot be found exits with 1. The last case reports no
// certificate instead of no token, so --token also accepts the serial ZVT0001.
TEST_F(TokenStoreTool, ImportFromATokenRefusesWhatItCannotLink) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"import", "--token", "ZVT0001"}, 2, "--id HEX"},
        {{"import", "--token", "ZVT0001", "--id", "2"}, 2, "--id HEX"},
        {{"import", "--token", "ZVT0001", "--id", "0g"}, 2, "--id HEX"},
        {{"import", "--token", "ZVT0001", "--id", "02", "--store", "CA"}, 2, "My only"},
        {{"import", "--token", "ZVT0001", "--id", "02", "--key", "k.pem"}, 2, "does not take --key"},
        {{"import", "--token", "No Such Token", "--id", "02"}, 1, "no token \"No Such Token\""},
        {{"import", "--token", "ZVT0001", "--id", "0b"}, 1, "no certificate with that id"},
    };
    for (const Case& c : cases) {
        // The last argument is enough to tell the cases apart in the trace.
        SCOPED_TRACE(c.args.back());
        const RunResult r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A missing or empty My directory shows that no refused import stored anything.
    EXPECT_FALSE(fs::exists(storeRoot() / "My") && !fs::is_empty(storeRoot() / "My")) << "nothing was stored";
}
