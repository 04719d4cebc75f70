// zvpdfutil signing CAdES-T against the test time-stamp service behind basic
// authentication, its user and password coming from the environment, the
// credentials file or the URL; and a service that never answers, ended by
// the NetworkTimeout setting.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ProgramRun.h"
#include "batch/BatchTestSupport.h"
#include "host/HostTestSupport.h"
#include "support/TestPki.h"
#include "zvlib/UniqueFd.h"

using namespace utiltest;
using batchtest::readFile;
using batchtest::Scratch;
using batchtest::writeFile;

namespace {

// Drops only trailing "\n" and "\r", so a password file ending in "\r\n" gives the bare password;
// "abc\r\n" becomes "abc", while leading or inner spaces stay.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Everything a run leaves to be read: its output and the files it wrote.
std::string everythingWritten(const ProgramResult& r, const fs::path& root) {
    // Output first, then every path under root, directories included, and the bodies of most
    // regular files, so one substring search finds a secret in output, file contents or names.
    std::string all = r.out + r.err;
    // Walk errors land here instead of being thrown.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        const std::string name = it->path().filename().string();
        all += it->path().string() + "\n";
        // Bodies are skipped for the credentials file, which the tests write with the password,
        // and for .db, .pdf, .pem and .cer files; their paths were still added above.
        if (it->is_regular_file(ignored) && name != "tsp-credentials" && it->path().extension() != ".db" &&
            it->path().extension() != ".pdf" && it->path().extension() != ".pem" && it->path().extension() != ".cer")
            all += readFile(it->path());
    }
    return all;
}

// Each test gets a new Scratch directory holding a store with the signing certificate and key, the
// trusted root and the CA, one input PDF, and the time-stamp password; env_ is the environment
// every run starts from.
class TspSettingsRoad : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto* d : {"in", "home", "config/zarvena"}) fs::create_directories(scratch_ / d);
        // Every location the programs take from the environment points into the scratch directory;
        // the names given std::nullopt carry no value here, so a case reaches them only through
        // its own extra changes.
        env_ = {{"ZVPDF_INSTALL_DIR", ZV_INSTALL_DIR},
                {"ZVPDF_STORE", (scratch_ / "store").string()},
                {"ZVPDF_USER_HIVE", (scratch_ / "user.db").string()},
                {"HOME", (scratch_ / "home").string()},
                {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                {"TMPDIR", scratch_.path().string()},
                {"OPENSSL_CONF", TestPki::opensslConf().string()},
                {"ZVPDF_PIN", std::nullopt},
                {"ZVPDF_TSP_USER", std::nullopt},
                {"ZVPDF_TSP_PASSWORD", std::nullopt},
                {"ZVPDF_NETWORK_TIMEOUT", std::nullopt}};
        // A non-zero status from any of the three store runs is a fatal failure in SetUp, and
        // Google Test then skips the test body.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"import", TestPki::path("ee-2012-256.cer").string(), "--key",
                                       TestPki::path("ee-2012-256.key.pem").string()},
              {"trust", TestPki::path("root.cer").string()},
              {"import", TestPki::path("ca.cer").string(), "--store", "CA"}}) {
            std::vector<std::string> argv{ZV_STORE_PROGRAM};
            argv.insert(argv.end(), args.begin(), args.end());
            const ProgramResult r = runProgram(argv, env_);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
        }
        writeFile(scratch_ / "in" / "a.pdf", hosttest::handmadePdf(1));
        // Must be non-empty: the leak check searches for it, and an empty string is found at
        // position 0 of any text, failing every case.
        password_ = trimmed(TestPki::read("tsa-pass.txt"));
        ASSERT_FALSE(password_.empty());
    }

    // Only the service URL changes between runs; the input, output, error and log directories and
    // the certificate stay fixed.
    std::vector<std::string> signArgs(const std::string& url) const {
        return {ZV_UTIL_PROGRAM,
                "sign",
                "-i",
                (scratch_ / "in").string(),
                "-o",
                (scratch_ / "out").string(),
                "-e",
                (scratch_ / "err").string(),
                "-r",
                (scratch_ / "logs").string(),
                "-c",
                TestPki::path("ee-2012-256.cer").string(),
                "-C",
                "-F",
                "t",
                "-u",
                url};
    }
    // An entry in extra replaces the one of the same name in env_.
    ProgramResult sign(const std::string& url, const EnvChanges& extra = {}) {
        EnvChanges env = env_;
        for (const auto& [k, v] : extra) env[k] = v;
        return runProgram(signArgs(url), env);
    }
    fs::path credentialsFile() const { return scratch_ / "config" / "zarvena" / "tsp-credentials"; }
    // chmod after the write gives exactly the case's mode, whatever the umask made of the new
    // file.
    void writeCredentials(const std::string& content, mode_t mode) {
        writeFile(credentialsFile(), content);
        ASSERT_EQ(::chmod(credentialsFile().c_str(), mode), 0);
    }
    bool signedCopy() const { return fs::exists(scratch_ / "out" / "a.pdf"); }
    // Clears the previous case's signed copy and credentials file so they cannot decide the next
    // case; store and hive are kept.
    void clearRun() {
        for (const auto* d : {"out", "err", "logs"}) fs::remove_all(scratch_ / d);
        fs::remove(credentialsFile());
    }

    Scratch scratch_;
    EnvChanges env_;
    std::string password_;
};

TEST_F(TspSettingsRoad, CredentialsForTheAuthenticatedService) {
    const std::string url = TestPki::url("ZV_TSA_AUTH_URL");
    const std::string withPassword = [&] {
        std::string u = url;
        u.insert(u.find("://") + 3, "tsauser:" + password_ + "@");
        return u;
    }();
    const std::string wrongInUrl = [&] {
        std::string u = url;
        u.insert(u.find("://") + 3, "tsauser:Wrong-In-Url-77@");
        return u;
    }();
    const std::string line = url + " tsauser " + password_ + "\n";
    // The document fails as any refused time stamp does; the reason on stderr.
    const std::string kRefused = "refused";
    // Built from the bare url even for cases whose URL carries a user and password, so the message
    // must show the URL without them.
    const std::string k401 = "zarvena: time-stamp service: " + url + ": HTTP status 401";
    struct Case {
        const char* name;
        EnvChanges env;
        std::optional<std::string> file;  // the credentials file, when there is one
        mode_t mode;
        std::string url;
        std::string outcome;  // "signed", "refused" (the file) or the failure's text on stderr
    };
    // The outcomes fix the precedence: the URL's credentials over the environment's, the
    // environment's over the file's; a password without a user counts for nothing, and the file is
    // looked up by URL, a trailing / still matching.
    const std::vector<Case> cases = {
        {"the environment's pair",
         {{"ZVPDF_TSP_USER", "tsauser"}, {"ZVPDF_TSP_PASSWORD", password_}},
         std::nullopt,
         0600,
         url,
         "signed"},
        {"the file's line for the URL", {}, "# services\n\n" + line, 0600, url, "signed"},
        {"the file's URL with a trailing /", {}, url + "/ tsauser " + password_ + "\n", 0600, url, "signed"},
        {"a file without a line for the URL: the service answers 401",
         {},
         "http://127.0.0.1:1/tsa-auth tsauser " + password_ + "\n",
         0600,
         url,
         k401},
        {"no credentials at all", {}, std::nullopt, 0600, url, k401},
        {"a file others may read", {}, line, 0644, url, kRefused},
        {"a file the group may read", {}, line, 0640, url, kRefused},
        {"the environment beats the file",
         {{"ZVPDF_TSP_USER", "tsauser"}, {"ZVPDF_TSP_PASSWORD", password_}},
         url + " tsauser Wrong-In-File-42\n",
         0600,
         url,
         "signed"},
        {"a wrong password in the environment",
         {{"ZVPDF_TSP_USER", "tsauser"}, {"ZVPDF_TSP_PASSWORD", "Wrong-In-Env-13"}},
         line,
         0600,
         url,
         k401},
        {"a password without a user counts for nothing",
         {{"ZVPDF_TSP_PASSWORD", password_}},
         std::nullopt,
         0600,
         url,
         k401},
        {"the URL's own user and password", {}, std::nullopt, 0600, withPassword, "signed"},
        {"the URL's own beat the environment's",
         {{"ZVPDF_TSP_USER", "tsauser"}, {"ZVPDF_TSP_PASSWORD", "Wrong-In-Env-13"}},
         std::nullopt,
         0600,
         withPassword,
         "signed"},
        {"a wrong password in the URL", {}, std::nullopt, 0600, wrongInUrl, k401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before writing, so a case without a file really has none.
        clearRun();
        if (c.file) writeCredentials(*c.file, c.mode);
        const ProgramResult r = sign(c.url, c.env);
        if (c.outcome == "signed") {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_TRUE(signedCopy());
        } else {
            EXPECT_NE(r.status, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("Document: 1 a.pdf ...  Failed"), std::string::npos) << r.out << r.err;
            EXPECT_FALSE(signedCopy());
            // Refused cases check their stderr below instead, with the file's path and mode.
            if (c.outcome != kRefused) {
                EXPECT_NE(r.err.find(c.outcome), std::string::npos) << r.out << r.err;
            }
        }
        if (c.outcome == kRefused) {
            char mode[8];
            // Four octal digits: 0640 prints as "0640", the form the message must show.
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
            const std::string file = credentialsFile().string();
            EXPECT_NE(r.err.find("zarvena: the time-stamp credentials file " + file +
                                 " may be used by group or "
                                 "others (mode " +
                                 mode + ")"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("chmod 600 " + file), std::string::npos) << r.err;
        }
        // No password, right or wrong, in the output, the logs or the names.
        const std::string written = everythingWritten(r, scratch_.path());
        // All four secrets are searched for after every case, signed ones too, whether or not the
        // case used them.
        for (const std::string& secret : {password_, std::string("Wrong-In-Url-77"), std::string("Wrong-In-File-42"),
                                          std::string("Wrong-In-Env-13")})
            EXPECT_EQ(written.find(secret), std::string::npos) << "shown: " << secret << "\n" << r.out << r.err;
    }
}

// A service that takes the connection and never answers: with
// NetworkTimeout 2 (the hive) or ZVPDF_NETWORK_TIMEOUT 2 the document fails
// as timed out instead of waiting for the default.
TEST_F(TspSettingsRoad, ServiceThatNeverAnswersEndsAtTheTimeOut) {
    Zarvena::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Zeroed, the port is 0, so bind takes any free loopback port and getsockname below reads back
    // which one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Never accepted: the kernel completes the connection, nobody reads.
    ASSERT_EQ(::listen(listener.get(), 8), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/tsa";

    // Stored once before the loop for the first case; the second overwrites it with 0, so the
    // cases must keep this order.
    const ProgramResult stored =
        runProgram({ZV_REG_PROGRAM, "set", "Software\\Zarvena\\PDF", "NetworkTimeout", "dword", "2"}, env_);
    ASSERT_EQ(stored.status, 0) << stored.err;

    const struct {
        const char* name;
        EnvChanges env;
    } cases[] = {
        {"the user's setting", {}},
        {"the environment over an unusable setting", {{"ZVPDF_NETWORK_TIMEOUT", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearRun();
        // Storing 0 here means the 2 s can only come from ZVPDF_NETWORK_TIMEOUT, not the hive.
        if (c.env.count("ZVPDF_NETWORK_TIMEOUT") != 0) {
            const ProgramResult absurd =
                runProgram({ZV_REG_PROGRAM, "set", "Software\\Zarvena\\PDF", "NetworkTimeout", "dword", "0"}, env_);
            ASSERT_EQ(absurd.status, 0) << absurd.err;
        }
        EnvChanges env = env_;
        for (const auto& [k, v] : c.env) env[k] = v;
        // Started, not run to the end, so the loop below can poll it and kill it.
        const StartedProgram child = startProgram(signArgs(url), env);
        // Only a guard against a hang: far beyond the time-out, far below the default.
        bool ended = false;
        // Up to 250 polls 100 ms apart, about 25 s. WNOWAIT leaves the child waitable for
        // finishProgram; info starts zeroed, so si_pid stays 0 while nothing has ended.
        for (int i = 0; i < 250 && !ended; ++i) {
            siginfo_t info{};
            ended = ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                    info.si_pid == child.pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Killed and collected before the ASSERT, so a hanging child is not left behind when the
        // test stops.
        if (!ended) ::kill(child.pid, SIGKILL);
        const ProgramResult r = finishProgram(child);
        ASSERT_TRUE(ended) << "still waiting for the service: " << r.out << r.err;
        EXPECT_NE(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(signedCopy());
        // Naming the 2 s shows the setting, not the default, ended the wait.
        EXPECT_NE(r.err.find("zarvena: time-stamp service: " + url + ": no answer within the time-out of 2 s"),
                  std::string::npos)
            << r.out << r.err;
    }
}

}  // namespace
