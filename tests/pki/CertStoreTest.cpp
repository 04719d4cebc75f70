/*
 * Exercises a certificate store kept as a folder of DER files named by thumbprint, each optionally
 * paired with a ".key" file holding a key link, inside the sandbox that StoreSandbox provides
 * through storeRoot, machineRoot and dir. Most tests write through a ReadWrite handle from
 * CertStore::openSystem and read back through a fresh ExistingReadOnly handle, so each check
 * crosses a reopen. settleFolder pushes file times back to tell a fresh parse from a kept one.
 * Cases that could hang on a special file run in a child process with a deadline. The last tests
 * compare decoded properties with the openssl command line and with certificates built here
 * through OpenSSL.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../registry/ChildProcess.h"
#include "PkiTestSupport.h"
#include "pki/PkiError.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/keys/KeyError.h"
#include "pki/keys/KeyFile.h"
#include "zvlib/LastError.h"
#include "zvlib/WinError.h"

namespace {

using namespace pkitest;
using namespace zv::pki;
namespace win = Zarvena::win;

// Runs the action and returns the code of the PkiError it throws, or 0 when it returns normally;
// any other exception passes through to the test.
std::uint32_t codeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PkiError& e) {
        return e.code();
    }
    return 0;
}

// Keeps the order of the listing, so comparing the result with a sorted vector also checks the
// order the store lists in.
std::vector<std::string> thumbprints(const std::vector<Certificate>& certificates) {
    std::vector<std::string> result;
    for (const Certificate& c : certificates) result.push_back(c.thumbprint());
    return result;
}

// All of its state and helpers come from StoreSandbox.
class CertStoreTest : public StoreSandbox {};

// Every file of the folder last written a minute ago: old enough for its
// parse to be kept.
void settleFolder(const fs::path& folder) {
    // Zero-initialized so both nanosecond fields are 0; element 0 sets the access time and element
    // 1 the modification time, both to now minus 60 seconds.
    timespec old[2] = {};
    old[0].tv_sec = old[1].tv_sec = std::time(nullptr) - 60;
    for (const auto& entry : fs::directory_iterator(folder))
        ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), old, 0), 0) << entry.path();
}

// Each case starts from a store holding only ee-2012-256 without a link, settles it, reads it
// twice, applies one change, then reads again both while the change is fresh and after its time
// stamps are pushed back; every read after the change must show it.
TEST_F(CertStoreTest, KeptParsesFollowEveryChangeOfTheFiles) {
    const auto ee256 = readBytes(pki("ee-2012-256.cer"));
    const auto ee512 = readBytes(pki("ee-2012-512.cer"));
    const std::string thumbprint256 = Certificate::decode(ee256).thumbprint();
    const std::string thumbprint512 = Certificate::decode(ee512).thumbprint();
    const fs::path folder = storeRoot() / "My";
    // Named after the 256-bit certificate throughout, so when the 512-bit bytes sit under this
    // name the expected thumbprint512 shows the store goes by the content, not by the file name.
    const fs::path file = folder / (thumbprint256 + ".cer");
    struct Case {
        const char* change;
        std::function<void()> apply;
        std::string thumbprint;
        std::optional<std::string> keyLink;
    };
    // The first case overwrites the same file, the second puts a new file in its place by rename,
    // and the third adds the same certificate again with a link, which must show up as its key
    // link.
    const std::vector<Case> cases = {
        {"the file rewritten in place with another certificate",
         [&] { writeBytes(file, std::string(ee512.begin(), ee512.end())); }, thumbprint512, std::nullopt},
        {"the file replaced by another one",
         [&] {
             writeBytes(folder / "new.tmp", std::string(ee512.begin(), ee512.end()));
             fs::rename(folder / "new.tmp", file);
         },
         thumbprint512, std::nullopt},
        {"a key link added",
         [&] { CertStore::openSystem("My", StoreAccess::ReadWrite).add(ee256, std::string("file:/keys/256.pem")); },
         thumbprint256, std::string("file:/keys/256.pem")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Wipes the whole store root, so each case starts from an empty folder.
        fs::remove_all(storeRoot());
        CertStore::openSystem("My", StoreAccess::ReadWrite).add(ee256, std::nullopt);
        settleFolder(folder);
        // Two reads of the untouched store must agree; the label says which of them went wrong.
        for (const char* when : {"read", "kept"}) {
            const std::vector<Certificate> read =
                CertStore::openSystem("My", StoreAccess::ExistingReadOnly).certificates();
            EXPECT_EQ(thumbprints(read), std::vector<std::string>{thumbprint256}) << when;
        }
        c.apply();
        for (const char* when : {"just after the change", "once settled"}) {
            // The second pass backdates the changed file as well, so the change must still be seen
            // once it looks as old as the file it replaced.
            if (std::string(when) == "once settled") settleFolder(folder);
            const std::vector<Certificate> read =
                CertStore::openSystem("My", StoreAccess::ExistingReadOnly).certificates();
            ASSERT_EQ(read.size(), 1u) << when;
            EXPECT_EQ(read[0].thumbprint(), c.thumbprint) << when;
            EXPECT_EQ(read[0].keyLink(), c.keyLink) << when;
        }
    }
}

// Three certificates, two of them with links, are written through one ReadWrite handle inside the
// block, then everything is read back through a separate read-only handle.
TEST_F(CertStoreTest, RoundTripKeepsLinksOrderAndRemoves) {
    const auto ee512 = readBytes(pki("ee-2012-512.cer"));
    const auto ee2001 = readBytes(pki("ee-2001.cer"));
    const auto ee256 = readBytes(pki("ee-2012-256.cer"));
    {
        CertStore my = CertStore::openSystem("My", StoreAccess::ReadWrite);
        my.add(ee512, std::string("file:/keys/512.pem"));
        my.add(ee2001, std::nullopt);
        const Certificate added = my.add(ee256, std::string("file:/keys/256.pem"));
        EXPECT_EQ(added.keyLink(), "file:/keys/256.pem");
        // Adding again without a link keeps the link; a malformed link is refused before anything is written.
        my.add(ee256, std::nullopt);
        // A relative path instead of a "file:" link is refused with NTE_BAD_KEYSET_PARAM.
        EXPECT_EQ(codeOf([&] { my.add(ee2001, std::string("keys/relative.pem")); }), win::NTE_BAD_KEYSET_PARAM);
        EXPECT_EQ(codeOf([&] {
                      // Five bytes that do not decode as a certificate fail with the ASN.1 bad-tag
                      // code and add nothing; the listing below still holds exactly three.
                      my.add(std::vector<std::uint8_t>{0x30, 0x03, 1, 2, 3}, std::nullopt);
                  }),
                  win::CRYPT_E_ASN1_BADTAG);
    }

    // Lowercase name: store names match without regard to case, and name() gives back the spelling
    // "My".
    CertStore my = CertStore::openSystem("my", StoreAccess::ExistingReadOnly);
    EXPECT_EQ(my.name(), "My");
    std::vector<std::string> expected{Certificate::decode(ee512).thumbprint(), Certificate::decode(ee2001).thumbprint(),
                                      Certificate::decode(ee256).thumbprint()};
    // The store lists in thumbprint order, not in the order of adding.
    std::sort(expected.begin(), expected.end());
    const std::vector<Certificate> listed = my.certificates();
    EXPECT_EQ(thumbprints(listed), expected);
    for (const Certificate& c : listed) {
        EXPECT_TRUE(fs::exists(storeRoot() / "My" / (c.thumbprint() + ".cer")));
        // Only ee-2001 was added without a link; ee-2012-256 keeps its link although it was added
        // again without one.
        EXPECT_EQ(c.keyLink().has_value(), c.encoding() != ee2001) << c.thumbprint();
    }

    const Certificate found = my.findExisting(ee256);
    // The returned Certificate converts to false when nothing matches, as for ee-rsa below, which
    // was never added.
    ASSERT_TRUE(found);
    EXPECT_EQ(found.encoding(), ee256);
    EXPECT_EQ(found.keyLink(), "file:/keys/256.pem");
    EXPECT_EQ(found.store().name(), "My");
    EXPECT_FALSE(my.findExisting(readBytes(pki("ee-rsa.cer"))));

    // A handle opened ExistingReadOnly refuses both adding and removing with E_ACCESSDENIED, even
    // for a certificate already present.
    EXPECT_EQ(codeOf([&] { my.add(ee2001, std::nullopt); }), win::E_ACCESSDENIED);
    EXPECT_EQ(codeOf([&] { my.remove(found.thumbprint()); }), win::E_ACCESSDENIED);

    CertStore writable = CertStore::openSystem("My", StoreAccess::ReadWrite);
    // remove matches the thumbprint without regard to case; it returns true when it removed
    // something and false once the certificate is gone.
    std::string lower = found.thumbprint();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(writable.remove(lower));
    EXPECT_FALSE(writable.remove(lower));
    // Removing a certificate also removes its key link file.
    EXPECT_FALSE(fs::exists(storeRoot() / "My" / (found.thumbprint() + ".key")));
    EXPECT_EQ(writable.certificates().size(), 2u);
    EXPECT_FALSE(writable.findExisting(ee256));
    // A string that is not a thumbprint at all throws instead of returning false.
    EXPECT_EQ(codeOf([&] { writable.remove("not-a-thumbprint"); }), win::ERROR_INVALID_PARAMETER);
    // The removed certificate's handle stays usable.
    EXPECT_EQ(found.encoding(), ee256);
}

// Four broken files sit beside one good one: text, an empty file, the good certificate cut short
// by ten bytes, and the good certificate with bytes appended. Both the writable handle and a fresh
// read-only one must list only the good file.
TEST_F(CertStoreTest, CorruptFilesAreSkippedWithOneWarningEach) {
    CertStore my = CertStore::openSystem("My", StoreAccess::ReadWrite);
    const auto good = readBytes(pki("ee-2012-256.cer"));
    my.add(good, std::nullopt);
    const fs::path folder = storeRoot() / "My";
    writeBytes(folder / "0000000000000000000000000000000000000000.cer", "not a certificate");
    writeBytes(folder / "1111111111111111111111111111111111111111.cer", "");
    writeBytes(folder / "2222222222222222222222222222222222222222.cer", std::string(good.begin(), good.end() - 10));
    writeBytes(folder / "3333333333333333333333333333333333333333.cer",
               std::string(good.begin(), good.end()) + "trailing");

    // Both listings run while stderr is captured, so warnings from either land in err.
    testing::internal::CaptureStderr();
    const auto first = my.certificates();
    const auto second = CertStore::openSystem("My", StoreAccess::ExistingReadOnly).certificates();
    const std::string err = testing::internal::GetCapturedStderr();

    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].encoding(), good);
    EXPECT_EQ(second.size(), 1u);
    for (const char* name : {"0000", "1111", "2222", "3333"}) {
        // Rebuilds each 40-character name from its 4-character prefix: "0000" plus 36 more '0'
        // gives the forty zeros written above.
        const std::string file = std::string(name) + std::string(36, name[0]) + ".cer";
        const auto at = err.find(file);
        EXPECT_NE(at, std::string::npos) << file << " not reported:\n" << err;
        // A second hit after the first would mean the file was warned about again, for instance by
        // the second listing.
        EXPECT_EQ(err.find(file, at + 1), std::string::npos) << file << " reported twice:\n" << err;
    }
    // Four lines in all: one warning per broken file across both listings and nothing else.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
}

// The codes tell a missing store root (path not found) from a missing store folder under an
// existing root (file not found). A name outside the known stores fails even for ReadWrite.
// ReadWrite creates a known store under its canonical spelling "CA" when asked for "ca".
TEST_F(CertStoreTest, OpeningAMissingStoreFailsWithAFileCode) {
    EXPECT_EQ(codeOf([] { CertStore::openSystem("My", StoreAccess::ExistingReadOnly); }), win::ERROR_PATH_NOT_FOUND);
    fs::create_directories(storeRoot());
    EXPECT_EQ(codeOf([] { CertStore::openSystem("CA", StoreAccess::ExistingReadOnly); }), win::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(codeOf([] { CertStore::openSystem("Trust", StoreAccess::ReadWrite); }), win::ERROR_INVALID_NAME);
    EXPECT_EQ(codeOf([] { CertStore::openSystem("ca", StoreAccess::ReadWrite); }), 0u);
    EXPECT_TRUE(fs::is_directory(storeRoot() / "CA"));
}

// What stands where a key link or a key file should be but is no file is
// refused at once, never waited on: a named pipe would block a plain open
// until someone writes to it. Links in the store are the store's own, so a
// symbolic link there is refused too. Each case runs in a child that is
// killed if it blocks.
struct NotAFile {
    // Shown in the scoped trace and used as the name of the case's scratch folder.
    const char* label;
    // Creates the thing at `at`; `scratch` is a folder where it may put a helper, such as the
    // other half of a symlink loop.
    std::function<void(const fs::path& at, const fs::path& scratch)> make;
};

// A FIFO; a symbolic link to /dev/zero, a device whose reads never end; and two symbolic links
// pointing at each other, which no open can resolve.
const NotAFile kNotAFile[] = {
    {"NamedPipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    {"Device", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); }},
    {"SymlinkLoop",
     [](const fs::path& at, const fs::path& scratch) {
         fs::create_symlink(scratch / "loop", at);
         fs::create_symlink(at, scratch / "loop");
     }},
};

// For each kind, the thing first replaces the ".key" link file of a stored certificate, then
// stands at the path of a key file given straight to KeyFile::load.
TEST_F(CertStoreTest, KeyLinksAndKeyFilesThatAreNoFilesAreRefusedAtOnce) {
    const auto der = readBytes(pki("ee-2012-256.cer"));
    const std::string thumbprint = Certificate::decode(der).thumbprint();
    for (const NotAFile& c : kNotAFile) {
        SCOPED_TRACE(c.label);
        const fs::path scratch = dir() / c.label;
        fs::create_directories(scratch);
        {
            CertStore my = CertStore::openSystem("My", StoreAccess::ReadWrite);
            // A real key file is linked first so that a ".key" file exists at the path that is
            // replaced below.
            my.add(der, std::string("file:") + pki("ee-2012-256.key.pem").string());
        }
        const fs::path link = storeRoot() / "My" / (thumbprint + ".key");
        fs::remove(link);
        c.make(link, scratch);
        // The child returns 1 only when the certificate is still found, carries no key link and
        // the warning names the link's path; the 10-second deadline turns a blocked open into a
        // failure instead of a hung test.
        const auto linkIgnored = testproc::startChild([&]() -> std::int64_t {
                                     testing::internal::CaptureStderr();
                                     const Certificate found =
                                         CertStore::openSystem("My", StoreAccess::ExistingReadOnly).findExisting(der);
                                     const std::string err = testing::internal::GetCapturedStderr();
                                     return found && !found.keyLink() && err.find(link.string()) != std::string::npos;
                                 })->waitAtMost(std::chrono::seconds(10));
        EXPECT_EQ(linkIgnored, 1) << "the key link was used, not named, or waited on";
        fs::remove(link);

        const fs::path keyFile = scratch / "key.pem";
        // The loop's partner goes in a separate folder because scratch/loop from the first half is
        // still in place.
        fs::create_directories(scratch / "more");
        c.make(keyFile, scratch / "more");
        const auto keyRefused = testproc::startChild([&]() -> std::int64_t {
                                    try {
                                        KeyFile::load(keyFile);
                                    } catch (const KeyError& e) {
                                        // Only a KeyFileUnreadable failure with the path in its
                                        // message counts; a normal return or any other failure
                                        // gives 0.
                                        return e.failure() == KeyFailure::KeyFileUnreadable &&
                                               std::string(e.what()).find(keyFile.string()) != std::string::npos;
                                    }
                                    return 0;
                                })->waitAtMost(std::chrono::seconds(10));
        EXPECT_EQ(keyRefused, 1) << "the key file was read, not named, or waited on";
    }
}

// The machine's Root folder holds root and ca, while the user's Root folder does not exist until
// the ReadWrite open below.
TEST_F(CertStoreTest, RootShowsMachineRootsAfterTheUsersOwn) {
    const Certificate root = Certificate::decode(readBytes(pki("root.cer")));
    const Certificate ca = Certificate::decode(readBytes(pki("ca.cer")));
    fs::create_directories(machineRoot() / "Root");
    for (const Certificate* c : {&root, &ca}) {
        const auto& der = c->encoding();
        writeBytes(machineRoot() / "Root" / (c->thumbprint() + ".cer"), std::string(der.begin(), der.end()));
    }
    // Only the machine's folder exists: the user's Root still opens.
    EXPECT_EQ(thumbprints(CertStore::openSystem("Root", StoreAccess::ExistingReadOnly).certificates()),
              (std::vector<std::string>{std::min(root.thumbprint(), ca.thumbprint()),
                                        std::max(root.thumbprint(), ca.thumbprint())}));

    CertStore rootStore = CertStore::openSystem("Root", StoreAccess::ReadWrite);
    const Certificate user = rootStore.add(readBytes(pki("tsa.cer")), std::nullopt);
    rootStore.add(root.encoding(), std::nullopt);  // also in the machine's folder: listed once
    // Expected order: the user's certificates sorted by thumbprint, then those found only in the
    // machine's folder; root, present in both, appears once among the user's.
    std::vector<std::string> users{user.thumbprint(), root.thumbprint()};
    std::sort(users.begin(), users.end());
    users.push_back(ca.thumbprint());
    EXPECT_EQ(thumbprints(rootStore.certificates()), users);
    EXPECT_TRUE(rootStore.findExisting(ca.encoding()));

    // Certificates that come only from the machine's folder cannot be removed through the user's
    // store.
    EXPECT_EQ(codeOf([&] { rootStore.remove(ca.thumbprint()); }), win::E_ACCESSDENIED);
    EXPECT_TRUE(rootStore.remove(root.thumbprint()));  // the user's copy
    // Three: tsa from the user, root and ca from the machine.
    EXPECT_EQ(rootStore.certificates().size(), 3u);    // the machine's copy remains
}

// release hands out raw handles; the test then drives the C-style close, duplicate and free
// functions on them while a Certificate wrapper is alive.
TEST_F(CertStoreTest, CertificatesKeepTheirStoreAliveAcrossClose) {
    ZvCertStore* storeHandle = CertStore::openSystem("My", StoreAccess::ReadWrite).release();
    CertStore::share(storeHandle).add(readBytes(pki("ee-2012-256.cer")), std::string("file:/k.pem"));

    std::vector<Certificate> listed = CertStore::share(storeHandle).certificates();
    ASSERT_EQ(listed.size(), 1u);
    ZvCertificate* certHandle = listed[0].release();
    listed.clear();

    // Cleared first so the check below sees only what the close sets.
    Zarvena::setLastError(0);
    // With CloseStoreCheck the close reports failure and CRYPT_E_PENDING_CLOSE because a
    // certificate handle taken from the store is still open.
    EXPECT_FALSE(closeCertificateStore(storeHandle, CloseStoreCheck | CloseStoreForce));
    EXPECT_EQ(Zarvena::getLastError(), win::CRYPT_E_PENDING_CLOSE);

    // Duplicating returns the same handle; after both frees below the test expects cert still to
    // reach its store's name and its key link.
    EXPECT_EQ(duplicateCertificate(certHandle), certHandle);
    freeCertificate(certHandle);
    const Certificate cert = Certificate::share(certHandle);
    freeCertificate(certHandle);
    EXPECT_EQ(cert.store().name(), "My");
    EXPECT_EQ(cert.keyLink(), "file:/k.pem");

    ZvCertStore* again = CertStore::openSystem("My", StoreAccess::ExistingReadOnly).release();
    // A store with no certificates handed out closes cleanly under the check; closing and freeing
    // null are both accepted.
    EXPECT_TRUE(closeCertificateStore(again, CloseStoreCheck));
    EXPECT_TRUE(closeCertificateStore(nullptr, CloseStoreCheck));
    freeCertificate(nullptr);
}

// Formats a time in UTC the way "openssl x509 -dateopt iso_8601" prints it; for example 0 seconds
// gives "1970-01-01 00:00:00Z".
std::string isoTime(const Zarvena::CDateTime& time) {
    const std::time_t seconds = static_cast<std::time_t>(time.unixSeconds());
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%SZ", &tm);
    return text;
}

// For each file the key algorithm OID, the display names, the SHA-1 fingerprint and both validity
// dates are checked; a null subject skips only the subject check.
TEST_F(CertStoreTest, PropertiesMatchTheCommandLine) {
    struct Row {
        const char* file;
        const char* keyOid;
        const char16_t* subject;
    };
    const Row rows[] = {
        {"ee-2001.cer", "1.2.643.2.2.19", nullptr},
        {"ee-2012-256.cer", "1.2.643.7.1.1.1.1", u"Иванов Иван Иванович"},
        {"ee-2012-512.cer", "1.2.643.7.1.1.1.2", nullptr},
        {"ee-rsa.cer", "1.2.840.113549.1.1.1", u"Кузнецов Алексей Викторович"},
        {"ee-legal.cer", "1.2.643.7.1.1.1.1", u"ООО \"Ромашка\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const Certificate c = Certificate::decode(readBytes(pki(row.file)));
        EXPECT_EQ(c.publicKeyAlgorithmOid(), row.keyOid);
        if (row.subject != nullptr) {
            EXPECT_EQ(c.simpleDisplayName(NameOf::Subject), row.subject);
        }
        EXPECT_EQ(c.simpleDisplayName(NameOf::Issuer), u"Тестовый УЦ");

        const RunResult cli = openssl({"x509", "-inform", "DER", "-in", pki(row.file).string(), "-noout",
                                       "-fingerprint", "-sha1", "-startdate", "-enddate", "-dateopt", "iso_8601"},
                                      dir());
        ASSERT_EQ(cli.status, 0) << cli.err;
        std::string fingerprint = c.thumbprint();
        // Puts a colon after every two hex digits: "ABCDEF" becomes "AB:CDEF" at i = 2, then
        // "AB:CD:EF" at i = 5, and the loop stops at 8, the new length.
        for (std::size_t i = 2; i < fingerprint.size(); i += 3) fingerprint.insert(i, ":");
        EXPECT_NE(cli.out.find("Fingerprint=" + fingerprint + "\n"), std::string::npos) << cli.out;
        EXPECT_NE(cli.out.find("notBefore=" + isoTime(c.notBefore()) + "\n"), std::string::npos) << cli.out;
        EXPECT_NE(cli.out.find("notAfter=" + isoTime(c.notAfter()) + "\n"), std::string::npos) << cli.out;
    }
    // The expired and future fixtures are checked against the clock, since the table above does
    // not pin their dates.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LT(Certificate::decode(readBytes(pki("ee-expired.cer"))).notAfter().unixSeconds(), now);
    EXPECT_GT(Certificate::decode(readBytes(pki("ee-future.cer"))).notBefore().unixSeconds(), now);
}

// A self-signed certificate with the given subject and issuer names and
// alternative e-mail names (empty: none).
std::vector<std::uint8_t> makeCertificate(const std::vector<std::pair<std::string, std::string>>& subject,
                                          const std::vector<std::pair<std::string, std::string>>& issuer,
                                          const std::string& subjectAltEmail, const std::string& issuerAltEmail) {
    // A fresh P-256 key; the certificate has serial 1 and is valid from now for one hour.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> x(X509_new(), X509_free);
    // Version value 2 is X.509 v3, which the alternative name extensions need.
    X509_set_version(x.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(x.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 3600);
    // Entries are appended as UTF-8 in the given order, so the order in a row is the order the
    // display-name rule sees.
    const auto fill = [](X509_NAME* name, const std::vector<std::pair<std::string, std::string>>& entries) {
        for (const auto& [field, value] : entries)
            X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
    };
    fill(X509_get_subject_name(x.get()), subject);
    fill(X509_get_issuer_name(x.get()), issuer);
    X509_set_pubkey(x.get(), key.get());
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate serves as both issuer and subject of the extension context, matching the
    // self-signature below.
    X509V3_set_ctx(&ctx, x.get(), x.get(), nullptr, nullptr, 0);
    const std::pair<int, std::string> altNames[] = {{NID_subject_alt_name, subjectAltEmail},
                                                    {NID_issuer_alt_name, issuerAltEmail}};
    for (const auto& [nid, email] : altNames) {
        // An empty address adds no extension at all.
        if (email.empty()) continue;
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, ("email:" + email).c_str());
        X509_add_ext(x.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(x.get(), key.get(), EVP_sha256());
    unsigned char* der = nullptr;
    // i2d_X509 allocates der itself, so it is released with OPENSSL_free once copied.
    const int length = i2d_X509(x.get(), &der);
    std::vector<std::uint8_t> bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

// The rows fix the precedence: CN first, the first of two CNs, OU when there is no CN, O even
// after L, an emailAddress attribute before the alternative e-mail, the alternative e-mail when
// the name has none of these, L when only L and C remain, and an empty string for an empty name.
TEST(SimpleDisplayName, TakesTheFirstAvailableAttribute) {
    struct Row {
        std::vector<std::pair<std::string, std::string>> name;
        std::string altEmail;
        std::u16string expected;
    };
    const std::vector<Row> rows{
        {{{"C", "RU"}, {"O", "Орг"}, {"CN", "Имя"}}, "", u"Имя"},
        {{{"CN", "Первый"}, {"CN", "Второй"}}, "", u"Первый"},
        {{{"C", "RU"}, {"O", "Орг"}, {"OU", "Отдел"}}, "", u"Отдел"},
        {{{"C", "RU"}, {"L", "Москва"}, {"O", "Орг"}}, "", u"Орг"},
        {{{"C", "RU"}, {"emailAddress", "a@example.test"}}, "b@example.test", u"a@example.test"},
        {{{"C", "RU"}, {"L", "Москва"}}, "b@example.test", u"b@example.test"},
        {{{"L", "Москва"}, {"C", "RU"}}, "", u"Москва"},
        {{}, "", u""},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const Row& row = rows[i];
        // Each name is tried on both sides with "CN=X" on the other, so a lookup that read the
        // wrong name would give "X".
        const Certificate asSubject = Certificate::decode(makeCertificate(row.name, {{"CN", "X"}}, row.altEmail, ""));
        EXPECT_EQ(asSubject.simpleDisplayName(NameOf::Subject), row.expected);
        const Certificate asIssuer = Certificate::decode(makeCertificate({{"CN", "X"}}, row.name, "", row.altEmail));
        EXPECT_EQ(asIssuer.simpleDisplayName(NameOf::Issuer), row.expected);
    }
}

}  // namespace
