/*
 * Runs the real zvpdfstore program through StoreToolTest's tool(), which also fails a test if a
 * PIN or password shows in the output. Tests cover importing keys with or without a PIN, listing
 * stores, opening a linked key in this process through the system store, removal, PKCS#12 import,
 * trust, protect-key, and the exit codes and messages of bad input. The last test reads
 * certificate files directly with CertificateFile: DER, a PEM chain and PKCS#12.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PkiTestSupport.h"
#include "StoreToolFixture.h"
#include "pki/PkiError.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/certificates/CertificateFile.h"
#include "pki/certificates/StoreLocation.h"
#include "pki/keys/KeyFile.h"
#include "pki/keys/PrivateKey.h"
#include "zvlib/WinError.h"

namespace {

using namespace pkitest;
using namespace zv::pki;
namespace win = Zarvena::win;

TEST_F(StoreToolTest, ImportListUseAndRemoveAKeyWithAPin) {
    const Certificate ee = Certificate::decode(readBytes(pki("ee-2012-256.cer")));
    const std::string thumbprint = ee.thumbprint();

    // A plain key imported with a PIN is stored protected by it.
    RunResult r = tool({"import", pki("ee-2012-256.cer").string(), "--key", pki("ee-2012-256.key.pem").string(),
                        "--pin-env", "TEST_PIN"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(thumbprint), std::string::npos) << r.out;
    // The stored key copy is named after the thumbprint, with owner-only 0600 permissions, and
    // must be encrypted by the given PIN.
    const fs::path keyCopy = storeRoot() / "keys" / (thumbprint + ".key.pem");
    struct stat st {};
    ASSERT_EQ(::stat(keyCopy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(KeyFile::load(keyCopy).encrypted());

    // A key already protected is checked with its PIN and kept as it is.
    r = tool({"import", pki("ee-pin.cer").string(), "--key", pki("ee-pin.key.pem").string(), "--pin",
              readText(pki("pin.txt"))});
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool({"import", pki("ca-chain.pem").string(), "--store", "CA"});
    ASSERT_EQ(r.status, 0) << r.err;

    r = tool({"list"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A list entry starts with the thumbprint, then Subject and Issuer lines.
    const std::string entry = thumbprint + "\n  Subject:  Иванов Иван Иванович\n  Issuer:   Тестовый УЦ\n";
    EXPECT_NE(r.out.find(entry), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Key:      PIN-protected\n"), std::string::npos) << r.out;
    // Both certificates in "My" were imported with keys, so no "none" may appear there; the CA
    // store, listed next, shows "none".
    EXPECT_EQ(r.out.find("  Key:      none\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" UTC\n"), std::string::npos) << r.out;
    r = tool({"list", "--store", "CA"});
    EXPECT_NE(r.out.find("Subject:  Тестовый корневой УЦ"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Key:      none"), std::string::npos) << r.out;

    // The link works from this process, with the PIN given at import.
    const std::u16string widePin(pin, pin + std::char_traits<char>::length(pin));
    {
        // The block ends the store and certificate objects before the remove below runs.
        const Certificate stored =
            CertStore::openSystem("My", StoreAccess::ExistingReadOnly).findExisting(ee.encoding());
        ASSERT_TRUE(stored);
        EXPECT_TRUE(PrivateKey::openFor(stored, KeyAccess{widePin, false}));
    }

    // Removal must delete the stored key copy along with the certificate, leave the other
    // certificate listed, and fail with 1 when repeated.
    r = tool({"remove", thumbprint});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(keyCopy));
    r = tool({"list"});
    EXPECT_EQ(r.out.find(thumbprint), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(Certificate::decode(readBytes(pki("ee-pin.cer"))).thumbprint()), std::string::npos);
    r = tool({"remove", thumbprint});
    EXPECT_EQ(r.status, 1);
}

TEST_F(StoreToolTest, Pkcs12TrustAndProtectKey) {
    // Imported from PKCS#12 without any PIN option, the key is stored unprotected and opens with
    // an empty KeyAccess.
    RunResult r = tool({"import", pki("ee-2012-256.p12").string(), "--p12-pass-env", "TEST_P12"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("not PIN-protected"), std::string::npos) << r.out;
    const Certificate stored =
        CertStore::openSystem("My", StoreAccess::ExistingReadOnly).findExisting(readBytes(pki("ee-2012-256.cer")));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(PrivateKey::openFor(stored, KeyAccess{}));

    r = tool({"trust", pki("root.cer").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // trust adds the root to the Root store, which then holds exactly one certificate.
    EXPECT_EQ(CertStore::openSystem("Root", StoreAccess::ExistingReadOnly).certificates().size(), 1u);

    const fs::path out = dir() / "protected.key.pem";
    // protect-key writes an encrypted copy that opens with the PIN and matches the 2001
    // certificate; a second run with the same output file fails with 1.
    r = tool({"protect-key", pki("ee-2001.key.pem").string(), out.string(), "--pin-env", "TEST_PIN"});
    ASSERT_EQ(r.status, 0) << r.err;
    const KeyFile key = KeyFile::load(out);
    EXPECT_TRUE(key.encrypted());
    EXPECT_TRUE(key.open(u"Pin-4711-xyz").matches(Certificate::decode(readBytes(pki("ee-2001.cer")))));
    r = tool({"protect-key", pki("ee-2001.key.pem").string(), out.string(), "--pin-env", "TEST_PIN"});
    EXPECT_EQ(r.status, 1);  // never overwrites
}

// Status 1 marks a failure while running and 2 a usage error; every message must start with
// "zvpdfstore: ".
TEST_F(StoreToolTest, BadInputFailsClearly) {
    writeBytes(dir() / "garbage.cer", "garbage");
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::vector<Row> rows{
        {{"import", (dir() / "garbage.cer").string()}, 1, "not a certificate file"},
        {{"import", (dir() / "absent.cer").string()}, 1, "absent.cer"},
        {{"import", pki("ee-pin.cer").string(), "--key", pki("ee-pin.key.pem").string(), "--pin-env", "TEST_PIN"},
         1,
         "PIN is wrong"},
        {{"import", pki("ee-2012-512.cer").string(), "--key", pki("ee-2001.key.pem").string()}, 1, "does not belong"},
        {{"import", pki("ee-2012-256.p12").string(), "--p12-pass", "wrong"}, 1, "password"},
        {{"import", pki("ee-2012-256.cer").string(), "--pin-env", "TEST_PIN"}, 2, "--pin"},
        {{"protect-key", pki("ee-pin.key.pem").string(), (dir() / "x.pem").string(), "--pin-env", "TEST_PIN"},
         1,
         "already"},
        {{"protect-key", pki("ee-2001.key.pem").string(), (dir() / "y.pem").string()}, 2, "--pin"},
        {{"remove", "XYZ"}, 1, ""},
        {{"list", "--store", "Elsewhere"}, 2, "unknown store"},
        {{"frobnicate"}, 2, "unknown command"},
        {{}, 2, "no command"},
    };
    for (const Row& row : rows) {
        const RunResult r = tool(row.args);
        SCOPED_TRACE(row.args.empty() ? std::string("(none)") : row.args[0] + " " + row.message);
        EXPECT_EQ(r.status, row.status) << r.out << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("zvpdfstore: ", 0), 0u) << r.err;
    }
    // After all rows the keys folder is absent or empty: no failed import left a key behind.
    EXPECT_FALSE(fs::exists(storeRoot() / "keys") && !fs::is_empty(storeRoot() / "keys"));

    const RunResult help = tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("protect-key IN OUT"), std::string::npos);
}

TEST_F(StoreToolTest, CertificateFileReadsEveryForm) {
    const auto der = readBytes(pki("ee-2012-256.cer"));
    // The PKCS#12 file yields the same certificate bytes as the DER file and a key that opens with
    // an empty PIN and matches it.
    const CertificateFile p12 = CertificateFile::load(pki("ee-2012-256.p12"), std::string(p12Password));
    ASSERT_TRUE(p12.isPkcs12());
    ASSERT_FALSE(p12.certificates().empty());
    EXPECT_EQ(p12.certificates().front().encoding(), der);
    ASSERT_TRUE(p12.key());
    EXPECT_TRUE(p12.key()->open(u"").matches(p12.certificates().front()));

    // The PEM chain yields two certificates and no key; the DER file yields the end-entity
    // certificate.
    const CertificateFile chain = CertificateFile::load(pki("ca-chain.pem"), std::nullopt);
    EXPECT_EQ(chain.certificates().size(), 2u);
    EXPECT_FALSE(chain.key());
    EXPECT_EQ(CertificateFile::load(pki("ee-2012-256.cer"), std::nullopt).certificates().front().encoding(), der);

    // A wrong PKCS#12 password must throw PkiError with NTE_INCORRECT_PASSWORD; returning normally
    // records a failure instead.
    try {
        CertificateFile::load(pki("ee-2012-256.p12"), std::string("wrong"));
        ADD_FAILURE() << "a wrong password opened the PKCS#12 file";
    } catch (const PkiError& e) {
        EXPECT_EQ(e.code(), win::NTE_INCORRECT_PASSWORD);
    }
}

}  // namespace
