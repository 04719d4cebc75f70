// The test token module driven through its PKCS #11 function list, as a
// token user's program would: objects and attributes, PIN counter, faults,
// and signatures that the openssl command line verifies against the
// certificates (the module must hand digests and signatures over in the
// order the GOST engine and PKCS #11 share).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Shell.h"
#include "pki/TestTokenFolder.h"
#include "pki/tokens/GostMechanisms.h"

namespace {

namespace p11 = zv::pki::p11;

// Loads the token module with dlopen, takes its PKCS #11 function list and calls C_Initialize. The
// destructor body runs C_Finalize before handle_ is destroyed and calls dlclose, so the module is
// finalized while still loaded. If the constructor throws, the destructor body does not run, and
// only handle_ is released.
class Module {
public:
    Module() {
        handle_.reset(dlopen(TestTokenFolder::modulePath().c_str(), RTLD_NOW | RTLD_LOCAL));
        if (!handle_) throw std::runtime_error(dlerror());
        auto get = reinterpret_cast<CK_C_GetFunctionList>(dlsym(handle_.get(), "C_GetFunctionList"));
        // A missing symbol and a failing C_GetFunctionList both throw, so f_ is usable once
        // construction succeeds.
        if (get == nullptr || get(&f_) != CKR_OK) throw std::runtime_error("no C_GetFunctionList");
        if (f_->C_Initialize(nullptr) != CKR_OK) throw std::runtime_error("C_Initialize failed");
    }
    ~Module() { f_->C_Finalize(nullptr); }
    // Gives direct access to the function list for the calls that have no wrapper here.
    CK_FUNCTION_LIST* operator->() const { return f_; }

    // Opens a serial session without CKF_RW_SESSION. On failure the EXPECT records it and the
    // handle 0 is returned.
    CK_SESSION_HANDLE open(CK_SLOT_ID slot) const {
        CK_SESSION_HANDLE session = 0;
        EXPECT_EQ(f_->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session), CKR_OK);
        return session;
    }
    // Returns the return value instead of asserting, so tests can check PIN errors.
    CK_RV login(CK_SESSION_HANDLE session, const std::string& pin) const {
        return f_->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin.data())),
                           pin.size());
    }
    // The template always matches the class, and adds CKA_ID only when id is non-empty. An empty
    // id therefore matches every object of the class. At most 16 handles are collected, and the
    // vector is shrunk to the count found.
    std::vector<CK_OBJECT_HANDLE> find(CK_SESSION_HANDLE session, CK_OBJECT_CLASS objectClass,
                                       const std::string& id) const {
        CK_ATTRIBUTE pattern[] = {{CKA_CLASS, &objectClass, sizeof objectClass},
                                  {CKA_ID, const_cast<char*>(id.data()), id.size()}};
        EXPECT_EQ(f_->C_FindObjectsInit(session, pattern, id.empty() ? 1 : 2), CKR_OK);
        std::vector<CK_OBJECT_HANDLE> found(16);
        CK_ULONG count = 0;
        EXPECT_EQ(f_->C_FindObjects(session, found.data(), found.size(), &count), CKR_OK);
        EXPECT_EQ(f_->C_FindObjectsFinal(session), CKR_OK);
        found.resize(count);
        return found;
    }
    std::string attribute(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
        CK_ATTRIBUTE a{type, nullptr, 0};
        if (f_->C_GetAttributeValue(session, object, &a, 1) != CKR_OK) return "<none>";
        std::string value(a.ulValueLen, '\0');
        a.pValue = value.data();
        EXPECT_EQ(f_->C_GetAttributeValue(session, object, &a, 1), CKR_OK);
        return value;
    }
    // Runs C_SignInit, then C_Sign with a null buffer to learn the length, then C_Sign again into
    // the sized buffer. A failure at init or at the length query is returned at once. The final
    // resize keeps only the bytes actually written.
    CK_RV sign(CK_SESSION_HANDLE session, CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE key, const std::string& data,
               std::string& signature) const {
        CK_MECHANISM m{mechanism, nullptr, 0};
        if (const CK_RV rv = f_->C_SignInit(session, &m, key); rv != CKR_OK) return rv;
        auto* in = reinterpret_cast<CK_BYTE_PTR>(const_cast<char*>(data.data()));
        CK_ULONG length = 0;
        if (const CK_RV rv = f_->C_Sign(session, in, data.size(), nullptr, &length); rv != CKR_OK) return rv;
        signature.assign(length, '\0');
        const CK_RV rv = f_->C_Sign(session, in, data.size(), reinterpret_cast<CK_BYTE_PTR>(signature.data()), &length);
        signature.resize(length);
        return rv;
    }

private:
    // Deleter that lets unique_ptr call dlclose on the module handle.
    struct Close {
        void operator()(void* h) const { dlclose(h); }
    };
    std::unique_ptr<void, Close> handle_;
    CK_FUNCTION_LIST* f_ = nullptr;
};

// Decodes a CK_ULONG attribute in native byte order. Any other size yields 0, which no expected
// key type equals.
CK_ULONG ulongOf(const std::string& bytes) {
    CK_ULONG value = 0;
    if (bytes.size() == sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

class TestTokenModule : public ::testing::Test {
protected:
    // Each test constructs its Module after SetUp, so the module is loaded while the variable
    // points at this fixture's fresh token folder.
    void SetUp() override { setenv("ZV_TEST_TOKEN_DIR", tokens.root().c_str(), 1); }
    void TearDown() override { unsetenv("ZV_TEST_TOKEN_DIR"); }
    CK_FLAGS tokenFlags(const Module& module, CK_SLOT_ID slot) const {
        CK_TOKEN_INFO info{};
        EXPECT_EQ(module->C_GetTokenInfo(slot, &info), CKR_OK);
        return info.flags;
    }
    // Every test gets a fresh token folder and scratch directory, so PIN counters and faults never
    // carry over between tests.
    TestTokenFolder tokens;
    ScratchDir dir;
};

// One signing case: the key id on token-a, the mechanism, and the openssl digest that matches it.
struct SignCase {
    const char* name;
    const char* id;  // CKA_ID on token-a
    CK_MECHANISM_TYPE mechanism;
    bool hashesOnToken;  // combined mechanism: the data goes in, not its digest
    const char* md;      // openssl dgst option
};

void PrintTo(const SignCase& c, std::ostream* os) { *os << c.name; }

class TestTokenSigning : public TestTokenModule, public ::testing::WithParamInterface<SignCase> {};

TEST_P(TestTokenSigning, SignatureVerifiesWithOpenssl) {
    const SignCase& c = GetParam();
    const std::string data = "document bytes signed on the token\n";
    dir.write("data.bin", data);
    std::string input = data;
    // Raw mechanisms sign a digest, so openssl computes it from the same file that is verified
    // later. Combined mechanisms are given the data itself.
    if (!c.hashesOnToken) {
        const auto digest = openssl(std::string("dgst -") + c.md + " -binary -out " + sh(dir / "digest.bin") + " " +
                                    sh(dir / "data.bin"));
        ASSERT_EQ(digest.exitCode, 0) << digest.output;
        input = dir.read("digest.bin");
    }
    const Module module;
    const CK_SESSION_HANDLE session = module.open(0);
    ASSERT_EQ(module.login(session, TestTokenFolder::pinA), CKR_OK);
    // The id "01" is parsed as hex and becomes the single CKA_ID byte 0x01.
    const auto keys = module.find(session, CKO_PRIVATE_KEY, std::string(1, char(std::stoi(c.id, nullptr, 16))));
    ASSERT_EQ(keys.size(), 1u);
    std::string signature;
    ASSERT_EQ(module.sign(session, c.mechanism, keys[0], input, signature), CKR_OK);
    dir.write("sig.bin", signature);

    // The certificate for the key is stored in token-a's slot folder under the same hex id.
    const std::string cer = sh(tokens.slot("token-a") / (std::string(c.id) + ".cer"));
    ASSERT_EQ(openssl("x509 -inform DER -in " + cer + " -noout -pubkey -out " + sh(dir / "pub.pem")).exitCode, 0);
    // openssl hashes data.bin itself, so one verify command serves both raw and combined cases. It
    // only succeeds when the token's signature matches the digest and byte order openssl expects.
    const std::string verify =
        std::string("dgst -") + c.md + " -verify " + sh(dir / "pub.pem") + " -signature " + sh(dir / "sig.bin") + " ";
    const auto good = openssl(verify + sh(dir / "data.bin"));
    EXPECT_NE(good.output.find("Verified OK"), std::string::npos) << good.output;
    // One appended byte must break verification, which shows the check above was not passing
    // regardless of the data.
    dir.write("data.bin", data + "!");
    EXPECT_NE(openssl(verify + sh(dir / "data.bin")).exitCode, 0);
}

// Each key id is signed both through a raw mechanism and through the combined one of the same
// strength.
INSTANTIATE_TEST_SUITE_P(
    Keys, TestTokenSigning,
    ::testing::Values(SignCase{"Gost2001Raw", "01", CKM_GOSTR3410, false, "md_gost94"},
                      SignCase{"Gost2001Combined", "01", CKM_GOSTR3410_WITH_GOSTR3411, true, "md_gost94"},
                      SignCase{"Gost2012_256Raw", "02", CKM_GOSTR3410, false, "md_gost12_256"},
                      SignCase{"Gost2012_256Combined", "02", p11::mechGost12_256, true, "md_gost12_256"},
                      SignCase{"Gost2012_512Raw", "03", p11::mechGost512, false, "md_gost12_512"},
                      SignCase{"Gost2012_512Combined", "03", p11::mechGost12_512, true, "md_gost12_512"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TestTokenModule, KeysCarryTheAttributesOfAGostToken) {
    const Module module;
    const CK_SESSION_HANDLE session = module.open(0);
    // Before login the private keys are not visible to C_FindObjects.
    EXPECT_TRUE(module.find(session, CKO_PRIVATE_KEY, "").empty()) << "private keys are hidden before login";
    ASSERT_EQ(module.login(session, TestTokenFolder::pinA), CKR_OK);
    struct Expected {
        char id;
        CK_KEY_TYPE type;
        std::size_t publicValue;
    };
    // Keys 1 and 2 have a 64-byte public value and key 3 has a 128-byte one. Key 3 alone uses the
    // module's own key type constant.
    for (const Expected& e :
         {Expected{1, CKK_GOSTR3410, 64}, Expected{2, CKK_GOSTR3410, 64}, Expected{3, p11::keyGost512, 128}}) {
        SCOPED_TRACE(int(e.id));
        const auto priv = module.find(session, CKO_PRIVATE_KEY, std::string(1, e.id));
        const auto pub = module.find(session, CKO_PUBLIC_KEY, std::string(1, e.id));
        const auto cert = module.find(session, CKO_CERTIFICATE, std::string(1, e.id));
        ASSERT_EQ(priv.size(), 1u);
        ASSERT_EQ(pub.size(), 1u);
        ASSERT_EQ(cert.size(), 1u);
        EXPECT_EQ(ulongOf(module.attribute(session, priv[0], CKA_KEY_TYPE)), e.type);
        EXPECT_EQ(module.attribute(session, priv[0], CKA_SIGN), std::string(1, CK_TRUE));
        EXPECT_EQ(module.attribute(session, priv[0], CKA_SENSITIVE), std::string(1, CK_TRUE));
        EXPECT_EQ(module.attribute(session, priv[0], CKA_EXTRACTABLE), std::string(1, CK_FALSE));
        // The sensitive, non-extractable private value must not be readable, so the attribute
        // helper returns its marker.
        EXPECT_EQ(module.attribute(session, priv[0], CKA_VALUE), "<none>");
        const std::string params = module.attribute(session, priv[0], CKA_GOSTR3410_PARAMS);
        // More than two bytes guarantees a tag, a length and at least one content byte.
        ASSERT_GT(params.size(), 2u);
        EXPECT_EQ(params[0], 0x06) << "a DER OBJECT IDENTIFIER";
        EXPECT_EQ(module.attribute(session, pub[0], CKA_GOSTR3410_PARAMS), params);
        EXPECT_EQ(module.attribute(session, pub[0], CKA_GOSTR3411_PARAMS)[0], 0x06);
        // The certificate's key bits end with the public value (OCTET STRING contents).
        const std::string value = module.attribute(session, pub[0], CKA_VALUE);
        EXPECT_EQ(value.size(), e.publicValue);
        const std::string der = module.attribute(session, cert[0], CKA_VALUE);
        // The public value must appear inside the certificate's DER, which ties the key object to
        // its certificate.
        EXPECT_NE(der.find(value), std::string::npos);
    }
    // There are four certificates in all: ids 1 to 3 plus id 4, which has no private key.
    EXPECT_EQ(module.find(session, CKO_CERTIFICATE, "").size(), 4u);
    EXPECT_TRUE(module.find(session, CKO_PRIVATE_KEY, std::string(1, 4)).empty()) << "ee-nokey has no key";
}

// The counter starts at 3 tries. Each wrong PIN lowers it by one and sets the low flag. At 1 the
// final-try flag is set, and at 0 the locked flag. Once locked, even the right PIN gets
// CKR_PIN_LOCKED.
TEST_F(TestTokenModule, WrongPinCountsDownAndLocks) {
    const Module module;
    const CK_SESSION_HANDLE session = module.open(0);
    EXPECT_EQ(tokenFlags(module, 0) & (CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_LOCKED), 0u);
    struct Step {
        const char* pin;
        CK_RV rv;
        int left;
        CK_FLAGS flags;
    };
    const Step steps[] = {
        {"0000", CKR_PIN_INCORRECT, 2, CKF_USER_PIN_COUNT_LOW},
        {TestTokenFolder::pinA, CKR_OK, 3, 0},  // a good PIN gives all tries back
        {"0000", CKR_PIN_INCORRECT, 2, CKF_USER_PIN_COUNT_LOW},
        {"0000", CKR_PIN_INCORRECT, 1, CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY},
        {"0000", CKR_PIN_INCORRECT, 0, CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_LOCKED},
        {TestTokenFolder::pinA, CKR_PIN_LOCKED, 0, CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_LOCKED},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.pin << " -> " << step.left);
        EXPECT_EQ(module.login(session, step.pin), step.rv);
        // Logging out after a successful login lets the next C_Login on the same session be judged
        // on its PIN again.
        if (step.rv == CKR_OK) {
            EXPECT_EQ(module->C_Logout(session), CKR_OK);
        }
        // The counter is checked both through the folder and through the token flags, and the two
        // must agree after every step.
        EXPECT_EQ(tokens.retriesLeft("token-a"), step.left);
        EXPECT_EQ(tokenFlags(module, 0) & (CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_LOCKED),
                  step.flags);
    }
    // The failed attempts on token-a leave token-b's counter at 5.
    EXPECT_EQ(tokens.retriesLeft("token-b"), 5) << "the other token keeps its counter";
}

// Removing token-a hides it from token info and from the present-only slot list, which now counts
// 1. The full slot list still counts 2. The first call on the old session reports the removal, and
// after that the session handle is invalid. New sessions are refused until the fault is cleared.
TEST_F(TestTokenModule, RemovedTokenEndsItsSessions) {
    const Module module;
    const CK_SESSION_HANDLE session = module.open(0);
    ASSERT_EQ(module.login(session, TestTokenFolder::pinA), CKR_OK);
    tokens.setFault("token-a", "removed");
    CK_TOKEN_INFO info{};
    EXPECT_EQ(module->C_GetTokenInfo(0, &info), CKR_TOKEN_NOT_PRESENT);
    CK_ULONG count = 0;
    EXPECT_EQ(module->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
    EXPECT_EQ(count, 1u) << "only token-b is present";
    EXPECT_EQ(module->C_GetSlotList(CK_FALSE, nullptr, &count), CKR_OK);
    EXPECT_EQ(count, 2u);
    CK_MECHANISM m{CKM_GOSTR3410, nullptr, 0};
    EXPECT_EQ(module->C_SignInit(session, &m, 1), CKR_DEVICE_REMOVED);
    EXPECT_EQ(module->C_SignInit(session, &m, 1), CKR_SESSION_HANDLE_INVALID);
    CK_SESSION_HANDLE again = 0;
    EXPECT_EQ(module->C_OpenSession(0, CKF_SERIAL_SESSION, nullptr, nullptr, &again), CKR_TOKEN_NOT_PRESENT);

    // Once the token is reinserted a session opens again, but the earlier login is gone.
    tokens.setFault("token-a", "removed", false);
    const CK_SESSION_HANDLE back = module.open(0);
    EXPECT_TRUE(module.find(back, CKO_PRIVATE_KEY, "").empty()) << "the login ended with the removal";
}

// Each case loads the module afresh and logs in. It first shows the mechanism signs, then sets the
// fault on the running module. The mechanism must then be missing from the list and refused by
// C_SignInit. The fault is cleared before the next case.
TEST_F(TestTokenModule, MechanismFaultsDropMechanisms) {
    struct Case {
        const char* fault;
        CK_MECHANISM_TYPE dropped;
        char id;
    };
    for (const Case& c :
         {Case{"no-gost-2012-512", p11::mechGost512, 3}, Case{"no-gost-2012-512", p11::mechGost12_512, 3},
          Case{"no-raw-sign", CKM_GOSTR3410, 2}, Case{"no-raw-sign", p11::mechGost512, 3}}) {
        SCOPED_TRACE(testing::Message() << c.fault << " " << std::hex << c.dropped);
        const Module module;
        const CK_SESSION_HANDLE session = module.open(0);
        ASSERT_EQ(module.login(session, TestTokenFolder::pinA), CKR_OK);
        const auto key = module.find(session, CKO_PRIVATE_KEY, std::string(1, c.id));
        ASSERT_EQ(key.size(), 1u);
        std::string signature;
        // Key 3 is signed with 64-byte input and the others with 32-byte input, the sizes the raw
        // mechanisms accept.
        const std::string input(c.id == 3 ? 64 : 32, 'x');
        EXPECT_EQ(module.sign(session, c.dropped, key[0], input, signature), CKR_OK) << "offered without the fault";
        tokens.setFault("token-a", c.fault);
        CK_ULONG count = 0;
        // Uses two calls: the first learns the count and the second fills the list.
        ASSERT_EQ(module->C_GetMechanismList(0, nullptr, &count), CKR_OK);
        std::vector<CK_MECHANISM_TYPE> list(count);
        ASSERT_EQ(module->C_GetMechanismList(0, list.data(), &count), CKR_OK);
        EXPECT_EQ(std::count(list.begin(), list.end(), c.dropped), 0);
        EXPECT_EQ(module.sign(session, c.dropped, key[0], input, signature), CKR_MECHANISM_INVALID);
        tokens.setFault("token-a", c.fault, false);
    }
}

// A raw mechanism refuses a key of the other strength, reporting an inconsistent key type. With
// the right key, a digest of the wrong length is out of range: 31 bytes against the 32 that key 2
// takes.
TEST_F(TestTokenModule, RawMechanismsCheckKeyAndDigestSize) {
    const Module module;
    const CK_SESSION_HANDLE session = module.open(0);
    ASSERT_EQ(module.login(session, TestTokenFolder::pinA), CKR_OK);
    const auto key256 = module.find(session, CKO_PRIVATE_KEY, std::string(1, 2));
    const auto key512 = module.find(session, CKO_PRIVATE_KEY, std::string(1, 3));
    ASSERT_EQ(key256.size(), 1u);
    ASSERT_EQ(key512.size(), 1u);
    std::string signature;
    EXPECT_EQ(module.sign(session, p11::mechGost512, key256[0], std::string(64, 'x'), signature),
              CKR_KEY_TYPE_INCONSISTENT);
    EXPECT_EQ(module.sign(session, CKM_GOSTR3410, key512[0], std::string(32, 'x'), signature),
              CKR_KEY_TYPE_INCONSISTENT);
    EXPECT_EQ(module.sign(session, CKM_GOSTR3410, key256[0], std::string(31, 'x'), signature), CKR_DATA_LEN_RANGE);
}

}  // namespace
