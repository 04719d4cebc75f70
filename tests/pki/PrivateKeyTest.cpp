#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PkiTestSupport.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/keys/KeyError.h"
#include "pki/keys/KeyFile.h"
#include "pki/keys/KeyLink.h"
#include "pki/keys/PinPrompt.h"
#include "pki/keys/PrivateKey.h"
#include "pki/openssl/GostAlgorithms.h"
#include "zvlib/WinError.h"

namespace {

using namespace pkitest;
using namespace zv::pki;
namespace win = Zarvena::win;

TEST(GostAlgorithms, MapsExactlyTheThreeGostKeys) {
    EXPECT_STREQ(gostDigestOid("1.2.643.2.2.19"), "1.2.643.2.2.9");
    EXPECT_STREQ(gostDigestOid("1.2.643.7.1.1.1.1"), "1.2.643.7.1.1.2.2");
    EXPECT_STREQ(gostDigestOid("1.2.643.7.1.1.1.2"), "1.2.643.7.1.1.2.3");
    for (const char* refused : {"1.2.840.113549.1.1.1", "1.2.643.7.1.1.1.2 ", "1.2.643.7.1.1.1", "1.2.643.7.1.1.1.20",
                                "01.2.643.2.2.19", "1.2.643.2.2.9", ""})
        EXPECT_EQ(gostDigestOid(refused), nullptr) << refused;

    EXPECT_STREQ(gostDigestOid(Certificate::decode(readBytes(pki("ee-2012-512.cer"))).publicKeyAlgorithmOid()),
                 "1.2.643.7.1.1.2.3");
    EXPECT_EQ(gostDigestOid(Certificate::decode(readBytes(pki("ee-rsa.cer"))).publicKeyAlgorithmOid()), nullptr);
}

class PrivateKeyTest : public StoreSandbox {
protected:
    void TearDown() override {
        setPinPrompt({});
        StoreSandbox::TearDown();
    }

    // A copy of the test PKI's key file in the sandbox, so tests may remove it.
    fs::path copyKey(const std::string& name) {
        const fs::path copy = dir() / name;
        fs::copy_file(pki(name), copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    // The certificate as the My store hands it out, linked to keyFile (none: no link).
    Certificate stored(const std::string& certificate, const std::optional<fs::path>& keyFile) {
        CertStore my = CertStore::openSystem("My", StoreAccess::ReadWrite);
        return my.add(readBytes(pki(certificate)),
                      keyFile ? std::optional<std::string>(KeyLink::fromPath(*keyFile)) : std::nullopt);
    }

    static std::uint32_t failureOf(const Certificate& certificate, const KeyAccess& access) {
        try {
            PrivateKey key = PrivateKey::openFor(certificate, access);
            EXPECT_TRUE(key);
        } catch (const PkiError& e) {
            return e.code();
        }
        return 0;
    }
};

std::vector<std::uint8_t> sign(const PrivateKey& key, const EVP_MD* md, const std::string& data) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    if (EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &size, bytes, data.size()) != 1)
        return {};
    std::vector<std::uint8_t> signature(size);
    if (EVP_DigestSign(ctx.get(), signature.data(), &size, bytes, data.size()) != 1) return {};
    signature.resize(size);
    return signature;
}

// Each GOST key signs with the digest of its certificate, and the openssl
// command line verifies the signature with the certificate's public key.
TEST_F(PrivateKeyTest, EachGostKeySignsWhatTheCommandLineVerifies) {
    struct Row {
        const char* name;
        const char16_t* pin;
    };
    for (const Row row :
         {Row{"ee-2001", u""}, Row{"ee-2012-256", u""}, Row{"ee-2012-512", u""}, Row{"ee-pin", u"12345678"}}) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        const Certificate certificate = stored(name + ".cer", pki(name + ".key.pem"));
        const PrivateKey key = PrivateKey::openFor(certificate, KeyAccess{row.pin, false});

        const char* digestOid = gostDigestOid(certificate.publicKeyAlgorithmOid());
        ASSERT_NE(digestOid, nullptr);
        const EVP_MD* md = EVP_get_digestbynid(OBJ_txt2nid(digestOid));
        ASSERT_NE(md, nullptr);
        const std::string data = "document bytes of " + name;
        const auto signature = sign(key, md, data);
        ASSERT_FALSE(signature.empty());
        EXPECT_NE(sign(key, md, data), signature);  // GOST signatures are randomised

        writeBytes(dir() / "data", data);
        writeBytes(dir() / "tampered", data + ".");
        writeBytes(dir() / "sig", std::string(signature.begin(), signature.end()));
        const RunResult pub = openssl({"x509", "-inform", "DER", "-in", pki(name + ".cer").string(), "-pubkey",
                                       "-noout", "-out", (dir() / "pub.pem").string()},
                                      dir());
        ASSERT_EQ(pub.status, 0) << pub.err;
        const std::string dgst = std::string("-") + OBJ_nid2sn(EVP_MD_get_type(md));
        const auto verify = [&](const char* file) {
            return openssl({"dgst", dgst, "-verify", (dir() / "pub.pem").string(), "-signature",
                            (dir() / "sig").string(), (dir() / file).string()},
                           dir());
        };
        const RunResult good = verify("data");
        EXPECT_EQ(good.status, 0) << good.out << good.err;
        EXPECT_NE(good.out.find("Verified OK"), std::string::npos) << good.out;
        EXPECT_NE(verify("tampered").status, 0);
    }
}

TEST_F(PrivateKeyTest, FailuresAreDistinct) {
    const fs::path pinKey = copyKey("ee-pin.key.pem");
    const fs::path missing = dir() / "gone.key.pem";
    const fs::path corrupt = dir() / "corrupt.key.pem";
    writeBytes(corrupt, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");

    const Certificate withPin = stored("ee-pin.cer", pinKey);
    const Certificate noLink = stored("ee-nokey.cer", std::nullopt);
    const Certificate missingKey = stored("ee-2001.cer", missing);
    const Certificate corruptKey = stored("ee-2012-512.cer", corrupt);
    const Certificate otherKey = stored("ee-2012-256.cer", pki("ee-revoked.key.pem"));
    // A link file edited by hand to something that is not a file: link.
    writeBytes(storeRoot() / "My" / (Certificate::decode(readBytes(pki("ee-expired.cer"))).thumbprint() + ".key"),
               "http://example.test/key\n");
    const Certificate badLink = stored("ee-expired.cer", std::nullopt);
    ASSERT_EQ(badLink.keyLink(), "http://example.test/key");

    int prompts = 0;
    std::u16string promptSubject;
    const auto promptGiving = [&](std::optional<std::u16string> answer) {
        setPinPrompt([&prompts, &promptSubject, answer](const PinPromptRequest& request) {
            ++prompts;
            promptSubject = request.subject;
            return answer;
        });
    };

    EXPECT_EQ(failureOf(withPin, {u"12345678", false}), 0u);
    EXPECT_EQ(failureOf(withPin, {u"87654321", true}), win::SCARD_W_WRONG_CHV);
    EXPECT_EQ(failureOf(withPin, {u"", false}), win::NTE_SILENT_CONTEXT);
    EXPECT_EQ(failureOf(withPin, {u"", true}), win::NTE_SILENT_CONTEXT);  // no prompt installed
    EXPECT_EQ(failureOf(noLink, {u"", false}), win::CRYPT_E_NO_KEY_PROPERTY);
    EXPECT_EQ(failureOf(missingKey, {u"", false}), win::NTE_BAD_KEYSET);
    EXPECT_EQ(failureOf(corruptKey, {u"", false}), win::NTE_KEYSET_ENTRY_BAD);
    EXPECT_EQ(failureOf(otherKey, {u"", false}), win::NTE_BAD_PUBLIC_KEY);
    EXPECT_EQ(failureOf(badLink, {u"", false}), win::NTE_BAD_KEYSET_PARAM);

    promptGiving(std::u16string(u"12345678"));
    EXPECT_EQ(failureOf(withPin, {u"", false}), win::NTE_SILENT_CONTEXT);
    EXPECT_EQ(failureOf(withPin, {u"12345678", true}), 0u);
    EXPECT_EQ(failureOf(stored("ee-2012-512.cer", pki("ee-2012-512.key.pem")), {u"", true}), 0u);
    EXPECT_EQ(prompts, 0);  // a given PIN or a plain key needs no prompt
    EXPECT_EQ(failureOf(withPin, {u"", true}), 0u);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(promptSubject, withPin.simpleDisplayName(NameOf::Subject));

    promptGiving(std::u16string(u"0000"));
    EXPECT_EQ(failureOf(withPin, {u"", true}), win::SCARD_W_WRONG_CHV);
    promptGiving(std::nullopt);
    EXPECT_EQ(failureOf(withPin, {u"", true}), win::hresultFromWin32(win::ERROR_CANCELLED));
    EXPECT_EQ(prompts, 3);

    const std::set<std::uint32_t> codes{win::SCARD_W_WRONG_CHV,       win::NTE_SILENT_CONTEXT,
                                        win::CRYPT_E_NO_KEY_PROPERTY, win::NTE_BAD_KEYSET,
                                        win::NTE_KEYSET_ENTRY_BAD,    win::NTE_BAD_PUBLIC_KEY,
                                        win::NTE_BAD_KEYSET_PARAM,    win::hresultFromWin32(win::ERROR_CANCELLED)};
    EXPECT_EQ(codes.size(), 8u);
}

TEST_F(PrivateKeyTest, ProtectedKeyUsesPbes2AndTheWindows1251Pin) {
    const std::u16string pin = u"пароль-1";
    const KeyFile plain = KeyFile::load(pki("ee-2012-512.key.pem"));
    ASSERT_FALSE(plain.encrypted());
    const fs::path file = dir() / "protected.key.pem";
    plain.protect(pin).save(file, KeyFile::Save::CreateNew);

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readText(file).rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----\n", 0), 0u);
    const RunResult parsed = openssl({"asn1parse", "-in", file.string()}, dir());
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    for (const char* part : {":PBES2", ":PBKDF2", ":hmacWithSHA256", ":aes-256-cbc", ":0186A0"})
        EXPECT_NE(parsed.out.find(part), std::string::npos) << part << "\n" << parsed.out;

    const Certificate certificate = stored("ee-2012-512.cer", file);
    EXPECT_EQ(failureOf(certificate, {pin, false}), 0u);
    EXPECT_EQ(failureOf(certificate, {u"пароль-2", false}), win::SCARD_W_WRONG_CHV);

    // The command line, given the PIN's Windows-1251 bytes, reads the same key.
    writeBytes(dir() / "pin.cp1251", "\xEF\xE0\xF0\xEE\xEB\xFC-1");
    const RunResult fromKey =
        openssl({"pkey", "-in", file.string(), "-passin", "file:" + (dir() / "pin.cp1251").string(), "-pubout"}, dir());
    const RunResult fromCert =
        openssl({"x509", "-inform", "DER", "-in", pki("ee-2012-512.cer").string(), "-pubkey", "-noout"}, dir());
    ASSERT_EQ(fromKey.status, 0) << fromKey.err;
    EXPECT_EQ(fromKey.out, fromCert.out);

    const auto codeOf = [](const std::function<void()>& action) -> std::uint32_t {
        try {
            action();
        } catch (const PkiError& e) {
            return e.code();
        }
        return 0;
    };
    EXPECT_EQ(codeOf([&] { KeyFile::load(file).protect(u"again"); }), win::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(codeOf([&] { plain.protect(u""); }), win::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(codeOf([&] { plain.save(file, KeyFile::Save::CreateNew); }), win::ERROR_FILE_EXISTS);
}

// A plain key is decoded once and kept, but only for the same file bytes:
// a replaced, protected or removed key file counts at the next open.
TEST_F(PrivateKeyTest, AKeptPlainKeyNeverOutlivesItsFile) {
    const fs::path file = copyKey("ee-2012-256.key.pem");
    const Certificate certificate = stored("ee-2012-256.cer", file);
    EXPECT_EQ(failureOf(certificate, {u"", false}), 0u);
    EXPECT_EQ(failureOf(certificate, {u"", false}), 0u);

    fs::copy_file(pki("ee-revoked.key.pem"), file, fs::copy_options::overwrite_existing);
    EXPECT_EQ(failureOf(certificate, {u"", false}), win::NTE_BAD_PUBLIC_KEY);

    fs::remove(file);
    KeyFile::load(pki("ee-2012-256.key.pem")).protect(u"1234").save(file, KeyFile::Save::CreateNew);
    EXPECT_EQ(failureOf(certificate, {u"", false}), win::NTE_SILENT_CONTEXT);
    EXPECT_EQ(failureOf(certificate, {u"4321", false}), win::SCARD_W_WRONG_CHV);
    EXPECT_EQ(failureOf(certificate, {u"1234", false}), 0u);

    fs::remove(file);
    EXPECT_EQ(failureOf(certificate, {u"", false}), win::NTE_BAD_KEYSET);
}

}  // namespace
