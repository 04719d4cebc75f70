// zvpdfstore request: a GOST key waiting in the store with its PKCS #10
// request, the certificate an authority makes from it, and what import and
// list then say about certificates and keys.

#include <gtest/gtest.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "PkiTestSupport.h"
#include "StoreToolFixture.h"
#include "pki/cades/CadesBesEncoder.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/keys/KeyFile.h"
#include "pki/keys/PrivateKey.h"
#include "pki/openssl/GostAlgorithms.h"
#include "pki/openssl/GostEngine.h"

namespace {

using namespace pkitest;
using namespace zv::pki;

// Deleter for Request, so a parsed request is released with X509_REQ_free when its owner goes out
// of scope.
struct ReqFree {
    void operator()(X509_REQ* r) const { X509_REQ_free(r); }
};
using Request = std::unique_ptr<X509_REQ, ReqFree>;

// Reads the whole file as text, lends its bytes to a memory BIO and parses the first PEM
// certificate request in it; a file without one gives an empty Request, which callers check with
// ASSERT_TRUE before use.
Request readRequest(const fs::path& path) {
    const std::string pem = readText(path);
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    Request request(PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return request;
}

// The subject's attributes: short name -> (ASN.1 string type, value).
std::map<std::string, std::pair<int, std::string>> attributes(X509_REQ* request) {
    // Keyed by short name, so a subject holding the same attribute twice keeps only its last
    // value, and comparing two such maps ignores the order of the entries in the name.
    std::map<std::string, std::pair<int, std::string>> result;
    const X509_NAME* name = X509_REQ_get_subject_name(request);
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
        // The entry's object is turned into a numeric id and then into its short name, e.g.
        // commonName becomes "CN"; the value is copied with its explicit length as the raw bytes
        // stored, so a UTF8String keeps its UTF-8 bytes unconverted.
        result[OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)))] = {
            ASN1_STRING_type(value), std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                                                 static_cast<std::size_t>(ASN1_STRING_length(value)))};
    }
    return result;
}

// Extends the tool fixture with runs on a pseudo-terminal, the store's requests/ folder where
// waiting keys lie, and a signing step by the test PKI's authority.
class StoreRequestTest : public StoreToolTest {
protected:
    // Runs zvpdfstore on a new terminal, typing each answer once its
    // question has appeared; returns the exit status and all the terminal
    // showed.
    std::pair<int, std::string> onTerminal(const std::vector<std::string>& args,
                                           const std::vector<std::pair<std::string, std::string>>& dialogue) {
        // Built from the same ZVPDF_TEST_BIN_DIR variable that tool() uses, so both paths run the
        // same program.
        const fs::path program = fs::path(std::getenv("ZVPDF_TEST_BIN_DIR")) / "zvpdfstore";
        int master = -1;
        // forkpty makes the new pseudo-terminal the child's standard input, output and error, so
        // the program finds a terminal to ask on; the parent reads and answers through master.
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        // Child side: only ZVPDF_STORE is set here, unlike tool(), and exit code 127 is what the
        // parent sees if execv itself fails.
        if (pid == 0) {
            ::setenv("ZVPDF_STORE", storeRoot().c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // A negative pid means forkpty failed and no child exists.
        EXPECT_GT(pid, 0);
        std::string shown;
        std::size_t next = 0;
        // Reads until 20 seconds pass with nothing to read, or read returns nothing or fails,
        // which happens once the child has closed its side of the terminal.
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) break;  // a hung prompt fails below, not forever
            char buffer[256];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            shown.append(buffer, static_cast<std::size_t>(n));
            // At most one answer is sent per chunk read, and only once its prompt text has
            // appeared anywhere in the output so far; with {"New PIN", ...}, {"again", ...} the
            // first answer goes out after the chunk that completes "New PIN" and the second after
            // the one that completes "again".
            if (next < dialogue.size() && shown.find(dialogue[next].first) != std::string::npos) {
                // The marker records in the transcript where each answer went in; it is part of
                // shown, so failure messages show the interleaving of prompts and typing.
                shown += "<typed>";
                const std::string& answer = dialogue[next].second;
                // Whatever the terminal echoes of the answer comes back on master and lands in
                // shown, which is what lets the PIN test detect an echoed PIN.
                EXPECT_EQ(::write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
                ++next;
            }
        }
        ::close(master);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Fewer answers than dialogue entries means some prompt never appeared before the timeout
        // or the program's exit; the whole transcript is printed to show where it stopped.
        EXPECT_EQ(next, dialogue.size()) << shown;
        // -1 stands for a child that did not exit normally, e.g. one killed by a signal.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown};
    }

    fs::path requests() const { return storeRoot() / "requests"; }

    // Every entry in requests/ counts as one waiting key; the error code is swallowed, so a
    // missing folder yields an empty list instead of an exception.
    std::vector<fs::path> waitingKeys() const {
        std::vector<fs::path> keys;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(requests(), ignored)) keys.push_back(entry.path());
        return keys;
    }

    // The test PKI's intermediate authority signs a certificate
    // for the request (PEM), valid from now for 30 days.
    fs::path certify(const fs::path& request, const std::string& name) {
        // Extensions for an end-entity signing certificate with key identifiers; the file is
        // rewritten in dir() on each call.
        const fs::path ext = dir() / "ext.cnf";
        writeBytes(ext,
                   "basicConstraints = CA:false\n"
                   "keyUsage = critical,digitalSignature,nonRepudiation\n"
                   "subjectKeyIdentifier = hash\n"
                   "authorityKeyIdentifier = keyid\n");
        const fs::path cert = dir() / (name + ".pem");
        // openssl x509 -req signs the request with the DER-form CA certificate and its PEM key,
        // with fixed serial 0x5A1E, a 30-day validity and the GOST R 34.11-2012 256-bit digest.
        const RunResult r = openssl({"x509", "-req", "-in", request.string(), "-CA", pki("ca.cer").string(), "-CAform",
                                     "DER", "-CAkey", pki("ca.key.pem").string(), "-set_serial", "0x5A1E", "-days",
                                     "30", "-md_gost12_256", "-extfile", ext.string(), "-out", cert.string()},
                                    dir());
        EXPECT_EQ(r.status, 0) << r.err;
        return cert;
    }
};

// Every malformed request command must exit with status 2 and a "zvpdfstore: " message naming the
// problem, leaving neither the output file nor a waiting key.
TEST_F(StoreRequestTest, BadArgumentsWriteNothing) {
    const std::string out = (dir() / "req.pem").string();
    // base is a complete valid command, so each row below fails only through the one option it
    // adds, and base alone is reused at the end as a run that must succeed up to the file check.
    const std::vector<std::string> base{"request", "--cn", "Иванов Иван", "--out", out, "--no-pin"};
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    struct Row {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Row> rows{
        {with({"--inn", "77100000002"}), "INN"},     // 11 digits
        {with({"--inn", "77100000002X"}), "INN"},    // a letter
        {with({"--inn", "7710 000000"}), "INN"},     // a space
        {with({"--ogrn", "102770013219"}), "OGRN"},  // 12 digits
        {with({"--ogrnip", "30477000012345"}), "OGRNIP"},
        {with({"--snils", "112-233-445 02"}), "SNILS"},
        {with({"--snils", "1122334450"}), "SNILS"},
        {with({"--ogrn", "1027700132195", "--ogrnip", "304770000123456"}), "not both"},
        {with({"--algorithm", "2001"}), "unknown algorithm"},
        {with({"--algorithm", "2012-1024"}), "unknown algorithm"},
        {with({"--country", "RUS"}), "country"},
        {with({"--email", "ivanov.example.test"}), "e-mail"},
        {with({"--email", "иван@example.test"}), "e-mail"},
        {with({"--org", ""}), "--org"},
        {with({"--pin-env", "TEST_PIN"}), "not both"},
        {with({"extra"}), "takes 0 arguments"},
        {with({"--key", "k.pem"}), "does not take --key"},
        {{"request", "--out", out, "--no-pin"}, "--cn"},
        {{"request", "--cn", "", "--out", out, "--no-pin"}, "--cn"},
        {{"request", "--cn", "Иванов Иван", "--no-pin"}, "--out"},
        {{"request", "--cn", "Иванов Иван", "--out", out, "--no-pin=yes"}, "no value"},
        // No PIN option and no terminal to ask on.
        {{"request", "--cn", "Иванов Иван", "--out", out}, "PIN"},
    };
    // Each row is traced by its joined arguments, so a failing row can be told apart in the
    // report.
    for (const Row& row : rows) {
        std::string shown;
        for (const std::string& arg : row.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const RunResult r = tool(row.args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        // rfind at position 0 checks only that stderr starts with the prefix.
        EXPECT_EQ(r.err.rfind("zvpdfstore: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        // Checked after every row, so a row that wrote a request or left a key fails at once
        // rather than only at the end.
        EXPECT_FALSE(fs::exists(out));
        EXPECT_TRUE(waitingKeys().empty());
    }

    // Help goes to stdout with status 0 and must mention the request syntax, the OGRNIP option,
    // --no-pin and the requests/ folder.
    const RunResult help = tool({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"request --cn NAME --out REQUEST.pem", "--ogrnip OGRNIP", "--no-pin", "requests/"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;

    // An existing file is never overwritten, and no key is left behind.
    writeBytes(out, "mine");
    // The arguments are valid, so the failure comes only from the existing file, and it is status
    // 1, a run failure, not the 2 of bad arguments.
    const RunResult r = tool(base);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(readText(out), "mine");
    EXPECT_TRUE(waitingKeys().empty());
}

// For each algorithm, the written request must verify under openssl, carry the matching signature
// algorithm and no extensions, and hold each subject attribute with its ASN.1 string type; the one
// waiting key must be the request's key.
TEST_F(StoreRequestTest, RequestVerifiesAndCarriesTheQualifiedSubject) {
    struct Row {
        const char* algorithm;  // nullptr: the default
        int keyNid;
        int signatureNid;
        std::vector<std::string> pinArgs;
        bool keyProtected;
    };
    // The default row is GOST 2012 256 with its PIN from TEST_PIN; the 2012-512 row is made
    // without a PIN.
    const std::vector<Row> rows{
        {nullptr,
         NID_id_GostR3410_2012_256,
         NID_id_tc26_signwithdigest_gost3410_2012_256,
         {"--pin-env", "TEST_PIN"},
         true},
        {"2012-512", NID_id_GostR3410_2012_512, NID_id_tc26_signwithdigest_gost3410_2012_512, {"--no-pin"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.algorithm == nullptr ? "default" : row.algorithm);
        std::error_code ignored;
        // Clearing requests/ and the output file lets each row start fresh; otherwise the one-key
        // check below would also see the previous row's key.
        fs::remove_all(requests(), ignored);
        const fs::path out = dir() / "req.pem";
        fs::remove(out, ignored);
        std::vector<std::string> args{"request",
                                      "--cn",
                                      "Иванов Иван Иванович",
                                      "--out",
                                      out.string(),
                                      "--inn",
                                      "771000000022",
                                      "--snils",
                                      "11223344502",
                                      "--ogrnip",
                                      "304770000123456",
                                      "--org",
                                      "ИП Иванов",
                                      "--org-unit",
                                      "Бухгалтерия",
                                      "--title",
                                      "Индивидуальный предприниматель",
                                      "--email",
                                      "ivanov@example.test",
                                      "--street",
                                      "ул. Тверская, д. 1",
                                      "--locality",
                                      "г. Москва",
                                      "--region",
                                      "77 г. Москва",
                                      "--country",
                                      "ru"};
        if (row.algorithm != nullptr) args.insert(args.end(), {"--algorithm", row.algorithm});
        args.insert(args.end(), row.pinArgs.begin(), row.pinArgs.end());
        const RunResult r = tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The "without a PIN" notice must appear exactly when the key is stored unprotected.
        EXPECT_EQ(r.err.find("without a PIN") != std::string::npos, !row.keyProtected) << r.err;

        // openssl req -verify checks the request's signature against the public key inside it.
        const RunResult verify = openssl({"req", "-verify", "-noout", "-in", out.string()}, dir());
        EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
        EXPECT_NE((verify.out + verify.err).find("verify OK"), std::string::npos) << verify.out << verify.err;

        gostEngine();  // before reading, so the request's GOST public key is understood
        const Request request = readRequest(out);
        ASSERT_TRUE(request);
        EXPECT_EQ(X509_REQ_get_signature_nid(request.get()), row.signatureNid);
        STACK_OF(X509_EXTENSION)* extensions = X509_REQ_get_extensions(request.get());
        // Either no extension stack or an empty one passes; the stack is freed right after.
        EXPECT_TRUE(extensions == nullptr || sk_X509_EXTENSION_num(extensions) == 0);  // authorities set them
        sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
        const auto subject = attributes(request.get());
        // Free text is expected as UTF8String, the country "ru" upper-cased to "RU" as a
        // PrintableString, the e-mail as an IA5String, and INN, OGRNIP and SNILS as NumericString.
        const std::map<std::string, std::pair<int, std::string>> expected{
            {"CN", {V_ASN1_UTF8STRING, "Иванов Иван Иванович"}},
            {"O", {V_ASN1_UTF8STRING, "ИП Иванов"}},
            {"OU", {V_ASN1_UTF8STRING, "Бухгалтерия"}},
            {"title", {V_ASN1_UTF8STRING, "Индивидуальный предприниматель"}},
            {"street", {V_ASN1_UTF8STRING, "ул. Тверская, д. 1"}},
            {"L", {V_ASN1_UTF8STRING, "г. Москва"}},
            {"ST", {V_ASN1_UTF8STRING, "77 г. Москва"}},
            {"C", {V_ASN1_PRINTABLESTRING, "RU"}},
            {"emailAddress", {V_ASN1_IA5STRING, "ivanov@example.test"}},
            {"INN", {V_ASN1_NUMERICSTRING, "771000000022"}},
            {"OGRNIP", {V_ASN1_NUMERICSTRING, "304770000123456"}},
            {"SNILS", {V_ASN1_NUMERICSTRING, "11223344502"}},
        };
        // Map equality also fails if the subject holds any attribute not listed here.
        EXPECT_EQ(subject, expected);

        // The waiting key: one file, private to the user, the request's key.
        const std::vector<fs::path> keys = waitingKeys();
        ASSERT_EQ(keys.size(), 1u);
        struct stat st {};
        // requests/ must be accessible only by its owner (0700) and the key file readable and
        // writable only by its owner (0600).
        ASSERT_EQ(::stat(requests().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(keys[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const KeyFile key = KeyFile::load(keys[0]);
        EXPECT_EQ(key.encrypted(), row.keyProtected);
        // The fixture's PIN is passed for both rows; the test expects the unprotected 512-bit key
        // to open with it as well.
        const PrivateKey opened = key.open(u"Pin-4711-xyz");
        EXPECT_EQ(EVP_PKEY_get_base_id(opened.get()), row.keyNid);
        // EVP_PKEY_eq returns 1 only when the stored key's public part equals the one in the
        // request.
        EXPECT_EQ(EVP_PKEY_eq(opened.get(), X509_REQ_get0_pubkey(request.get())), 1);
    }
}

// On a terminal the PIN is typed twice; mismatching entries must end with status 1 and "differ",
// while matching ones must store an encrypted key that the typed PIN opens, without the PIN being
// echoed.
TEST_F(StoreRequestTest, PinIsAskedTwiceOnATerminal) {
    const fs::path out = dir() / "req.pem";
    const std::vector<std::string> args{"request", "--cn", "Иванов Иван", "--out", out.string()};

    // Two different entries: nothing is written.
    auto [status, shown] = onTerminal(args, {{"New PIN", "First-1111\n"}, {"again", "Second-2222\n"}});
    EXPECT_EQ(status, 1) << shown;
    EXPECT_NE(shown.find("differ"), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(waitingKeys().empty());

    // std::tie reassigns the structured bindings from the first run.
    std::tie(status, shown) = onTerminal(args, {{"New PIN", "Typed-3333\n"}, {"again", "Typed-3333\n"}});
    ASSERT_EQ(status, 0) << shown;
    // The PIN text must not appear in the transcript, which includes everything the terminal
    // echoed back.
    EXPECT_EQ(shown.find("Typed-3333"), std::string::npos) << "the PIN was echoed:\n" << shown;
    ASSERT_EQ(waitingKeys().size(), 1u);
    const KeyFile key = KeyFile::load(waitingKeys().front());
    EXPECT_TRUE(key.encrypted());
    EXPECT_TRUE(key.open(u"Typed-3333"));
}

// The whole way of a new user: request, the authority's certificate, import,
// a signature that openssl accepts.
TEST_F(StoreRequestTest, CertificateFromTheRequestImportsWithItsKeyAndSigns) {
    const fs::path request = dir() / "ivanov.csr";
    RunResult r = tool({"request", "--cn", "Иванов Иван", "--out", request.string(), "--inn", "771000000022", "--snils",
                        "11223344502", "--pin-env", "TEST_PIN"});
    ASSERT_EQ(r.status, 0) << r.err;
    // After request, exactly one key waits in requests/; its path is kept to check later that
    // import consumes it.
    ASSERT_EQ(waitingKeys().size(), 1u);
    const fs::path waiting = waitingKeys().front();
    const fs::path cert = certify(request, "ivanov");
    r = tool({"list"});
    // Before import, list reports the key made by request as waiting.
    EXPECT_NE(r.out.find("1 key made by 'zvpdfstore request' wait"), std::string::npos) << r.out;

    // A wrong PIN fails the import and the waiting key stays.
    r = tool({"import", cert.string(), "--pin", "wrong-pin"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(fs::exists(waiting));

    // No --key is given, so the key must come from requests/: afterwards it is gone from there and
    // the certificate is reported as PIN-protected.
    r = tool({"import", cert.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("PIN-protected"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");  // valid, GOST, protected: nothing to warn of
    EXPECT_FALSE(fs::exists(waiting));

    r = tool({"list"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  Subject:  Иванов Иван\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Algorithm: GOST R 34.10-2012 256\n  Key:      PIN-protected\n"), std::string::npos)
        << r.out;
    // After import, list no longer mentions a key waiting from request.
    EXPECT_EQ(r.out.find("zvpdfstore request"), std::string::npos) << r.out;

    // The signed certificate is converted from PEM to DER, because findExisting looks a
    // certificate up by its encoded bytes.
    const RunResult der =
        openssl({"x509", "-in", cert.string(), "-outform", "DER", "-out", (dir() / "ivanov.cer").string()}, dir());
    ASSERT_EQ(der.status, 0) << der.err;
    const Certificate stored =
        CertStore::openSystem("My", StoreAccess::ExistingReadOnly).findExisting(readBytes(dir() / "ivanov.cer"));
    ASSERT_TRUE(stored);
    // Opens the private key through the store's link to it, with the fixture's PIN.
    const PrivateKey key = PrivateKey::openFor(stored, KeyAccess{u"Pin-4711-xyz", false});
    ASSERT_TRUE(key);

    const std::string data = "Договор поставки №7, подписан ключом из запроса.";
    // The digest OID is chosen from the certificate's public-key algorithm; nullptr would mean no
    // GOST digest fits it.
    const char* digest = gostDigestOid(stored.publicKeyAlgorithmOid());
    ASSERT_NE(digest, nullptr);
    cades::CadesBesEncoder encoder(stored.encoding(), key.get(), digest);
    encoder.update(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    const std::vector<std::uint8_t> signature = encoder.finish();
    writeBytes(dir() / "data.bin", data);
    writeBytes(dir() / "sig.der", std::string(signature.begin(), signature.end()));
    // openssl cms checks the detached signature against data.bin and the test CA chain; -purpose
    // any lifts certificate purpose checks.
    const RunResult verify = openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in",
                                      (dir() / "sig.der").string(), "-content", (dir() / "data.bin").string(),
                                      "-CAfile", pki("ca-chain.pem").string(), "-purpose", "any", "-out", "/dev/null"},
                                     dir());
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
}

// Each import succeeds with "Imported " on stdout, while stderr holds exactly the listed warnings,
// e.g. the RSA certificate with its key gives two warning lines and ee-2001.cer alone gives none.
TEST_F(StoreRequestTest, ImportWarnsButImports) {
    struct Row {
        std::vector<std::string> args;
        std::vector<const char*> warnings;  // each on stderr
    };
    const std::vector<Row> rows{
        {{"import", pki("ee-expired.cer").string()}, {"expired on"}},
        {{"import", pki("ee-future.cer").string()}, {"not valid before"}},
        {{"import", pki("ee-rsa.cer").string()}, {"rsaEncryption key, not a GOST one"}},
        {{"import", pki("ee-2012-512.cer").string(), "--key", pki("ee-2012-512.key.pem").string()},
         {"stored without a PIN"}},
        {{"import", pki("ee-rsa.cer").string(), "--key", pki("ee-rsa.key.pem").string()},
         {"not a GOST one", "stored without a PIN"}},
        {{"import", pki("ee-2012-256.cer").string(), "--key", pki("ee-2012-256.key.pem").string(), "--pin-env",
          "TEST_PIN"},
         {}},
        {{"import", pki("ee-2001.cer").string()}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[1]);
        const RunResult r = tool(row.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Imported "), std::string::npos) << r.out;
        for (const char* warning : row.warnings) EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
        // Each search starts one character after the last hit, so every "zvpdfstore: warning: "
        // occurrence is counted once.
        std::size_t lines = 0;
        for (std::size_t at = r.err.find("zvpdfstore: warning: "); at != std::string::npos;
             at = r.err.find("zvpdfstore: warning: ", at + 1))
            ++lines;
        EXPECT_EQ(lines, row.warnings.size()) << r.err;
    }
}

// Each imported certificate's list entry must end its Valid line, then show Algorithm and Key
// lines as given in its row.
TEST_F(StoreRequestTest, ListShowsValidityAlgorithmAndKey) {
    struct Row {
        std::vector<std::string> import;
        const char* valid;  // the end of the Valid line
        const char* algorithm;
        const char* key;
    };
    const std::vector<Row> rows{
        {{pki("ee-expired.cer").string()}, " UTC (expired)", "GOST R 34.10-2012 256", "none"},
        {{pki("ee-future.cer").string()}, " UTC (not yet valid)", "GOST R 34.10-2012 256", "none"},
        {{pki("ee-rsa.cer").string()}, " UTC", "rsaEncryption", "none"},
        {{pki("ee-2001.cer").string(), "--key", pki("ee-2001.key.pem").string()},
         " UTC",
         "GOST R 34.10-2001",
         "no PIN"},
        {{pki("ee-2012-512.cer").string(), "--key", pki("ee-2012-512.key.pem").string(), "--pin-env", "TEST_PIN"},
         " UTC",
         "GOST R 34.10-2012 512",
         "PIN-protected"},
    };
    // All certificates are imported first so that one list run shows them together.
    for (const Row& row : rows) {
        std::vector<std::string> args{"import"};
        args.insert(args.end(), row.import.begin(), row.import.end());
        const RunResult r = tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const RunResult r = tool({"list"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.import[0]);
        // An entry is found by its thumbprint followed by a newline.
        const std::size_t at = r.out.find(Certificate::decode(readBytes(row.import[0])).thumbprint() + "\n");
        ASSERT_NE(at, std::string::npos) << r.out;
        // The entry runs to the first blank line after it; for the last entry find returns npos
        // and substr takes the rest of the output.
        const std::string entry = r.out.substr(at, r.out.find("\n\n", at) - at) + "\n";
        EXPECT_NE(
            entry.find(std::string(row.valid) + "\n  Algorithm: " + row.algorithm + "\n  Key:      " + row.key + "\n"),
            std::string::npos)
            << entry;
    }

    // A key copy that went away is told apart from no key.
    const Certificate ee2001 = Certificate::decode(readBytes(pki("ee-2001.cer")));
    // Deletes the stored key copy of the 2001 certificate, which was imported with a key; list
    // must then report it as "missing (" rather than "none".
    fs::remove(storeRoot() / "keys" / (ee2001.thumbprint() + ".key.pem"));
    const RunResult after = tool({"list"});
    EXPECT_NE(after.out.find("  Key:      missing ("), std::string::npos) << after.out;
}

}  // namespace
