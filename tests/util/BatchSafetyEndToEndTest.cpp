// zvpdfutil interrupted, killed and fed hostile names on the real road
// (the build's host library, plug-in and core, the test PKI): whatever
// stops a run, the output folder holds only complete signed documents, the
// sources are untouched and the next run finishes the batch.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "ProgramRun.h"
#include "batch/BatchTestSupport.h"
#include "batch/TemporaryOutput.h"
#include "host/HostTestSupport.h"
#include "support/TestPki.h"

using namespace utiltest;
using batchtest::logFile;
using batchtest::logLines;
using batchtest::names;
using batchtest::readFile;
using batchtest::Scratch;
using batchtest::writeFile;

namespace {

// The KillCase values go up to 15, so the largest case waits until the run has started every
// document.
constexpr int kDocuments = 15;
// These are the log lines written after a signed document and after a passing verification;
// expectEveryOutputVerifies compares every second verification line with kVerified.
const std::string kSigned = "[+] Документ подписан.";
const std::string kVerified = "[+] Подпись с заданными параметрами существует и верна.";

// The index is offset by 10, so 0 gives "doc10.pdf" and 14 gives "doc24.pdf"; names stay two
// digits for i below 90, so their name order matches their index order.
std::string docName(int i) { return "doc" + std::to_string(10 + i) + ".pdf"; }

// Keeps the folder entries, in names() order, that zv::batch::temporaryOwner accepts. The kill
// test uses it both to count documents in progress and to find leftovers.
std::vector<std::string> temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& n : names(folder))
        if (zv::batch::temporaryOwner(n)) found.push_back(n);
    return found;
}

// A program started in the background, killed or waited for.
class Child {
public:
    // The child's environment is the test's own environ with `env` applied, where a value sets a
    // variable and an empty optional removes it. argv[0] is started by path with posix_spawn, not
    // spawnp. A spawn failure throws.
    Child(std::vector<std::string> argv, const EnvChanges& env) {
        std::map<std::string, std::string> vars;
        // Each entry is split at its first '='; an entry without one is dropped.
        for (char** e = environ; *e != nullptr; ++e) {
            const char* eq = std::strchr(*e, '=');
            if (eq != nullptr) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
        }
        for (const auto& [k, v] : env) {
            if (v)
                vars[k] = *v;
            else
                vars.erase(k);
        }
        // envp and argp point into envStrings and argv. Both stay alive until posix_spawn has
        // returned.
        std::vector<std::string> envStrings;
        for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
        std::vector<char*> envp, argp;
        for (auto& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // All three standard streams go to /dev/null, so the run is judged only by its files and
        // exit status, and it never blocks on an unread pipe.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // A process group of its own, as a terminal's foreground job.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A process group of 0 makes the child's group id equal to its pid, which is what lets
        // signal() address the group as -pid_.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const int spawned = ::posix_spawn(&pid_, argp[0], &actions, &attributes, argp.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
    }
    // A child still running is sent SIGKILL and reaped, so a failed assertion never leaves a
    // signing run behind. Once running() or wait() has reaped it, pid_ is -1 and nothing is sent.
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // This is a non-blocking poll. When the child has ended, it stores the status the same way
    // wait() does and clears pid_, so a later wait() returns the stored value without blocking.
    bool running() {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // For example, a child killed by SIGKILL (9) gives 137 and one killed by SIGINT (2)
            // gives 130.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
        }
        return pid_ > 0;
    }
    // SIGINT and SIGTERM reach the whole group (a terminal's Ctrl-C, timeout(1)),
    // SIGKILL only the program.
    void signal(int number) {
        // The negative pid sends the signal to the whole process group created in the constructor,
        // including the batch's worker.
        if (pid_ > 0) ::kill(number == SIGKILL ? pid_ : -pid_, number);
    }
    // The exit status; 128 + signal when killed.
    int wait() {
        if (pid_ > 0) {
            int status = 0;
            // The wait is retried while a signal interrupts it.
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
        }
        // This stays -1 if the child was never reaped.
        return status_;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

class BatchSafetyEndToEnd : public ::testing::Test {
protected:
    // HOME, the store and the user hive all point into the scratch folder, and XDG_STATE_HOME and
    // ZVPDF_PIN are removed, so no setting of the machine running the test reaches the program.
    // The signer's certificate with its key, the trusted root and the CA certificate are then put
    // in the store, so signing and verification can build the chain.
    void SetUp() override {
        for (const auto* d : {"in", "home"}) fs::create_directories(scratch_ / d);
        env_ = {{"ZVPDF_INSTALL_DIR", ZV_INSTALL_DIR},
                {"ZVPDF_STORE", (scratch_ / "store").string()},
                {"ZVPDF_USER_HIVE", (scratch_ / "user.db").string()},
                {"HOME", (scratch_ / "home").string()},
                {"XDG_STATE_HOME", std::nullopt},
                {"OPENSSL_CONF", TestPki::opensslConf().string()},
                {"ZVPDF_PIN", std::nullopt}};
        store({"import", TestPki::path("ee-2012-256.cer").string(), "--key",
               TestPki::path("ee-2012-256.key.pem").string()});
        store({"trust", TestPki::path("root.cer").string()});
        store({"import", TestPki::path("ca.cer").string(), "--store", "CA"});
    }
    // `extra` entries override env_ for this one call only. The ASSERT leaves just this helper on
    // failure; the caller carries on.
    void store(const std::vector<std::string>& arguments, EnvChanges extra = {}) {
        std::vector<std::string> argv{ZV_STORE_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EnvChanges env = env_;
        for (const auto& [k, v] : extra) env[k] = v;
        const ProgramResult r = runProgram(argv, env);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    std::string path(const std::string& name) const { return (scratch_ / name).string(); }
    // Positions matter here because tests edit the vector by index: argv[2] is "-E", argv[9] and
    // argv[10] are "-r" and the log folder, and argv[12] is the certificate.
    std::vector<std::string> signArgs(const std::string& logs) const {
        return {ZV_UTIL_PROGRAM,
                "sign",
                "-E",
                "-i",
                path("in"),
                "-o",
                path("out"),
                "-e",
                path("err"),
                "-r",
                path(logs),
                "-c",
                TestPki::path("ee-2012-256.cer").string(),
                "-A",
                "law"};
    }
    ProgramResult util(const std::vector<std::string>& argv) { return runProgram(argv, env_); }
    // Sources alternate between handmadePdf(1) and handmadePdf(2) by index parity.
    // expectSourcesUnchanged rebuilds the same content to compare, so both must use 1 + i % 2.
    void documents(int count) {
        for (int i = 0; i < count; ++i) writeFile(scratch_ / "in" / docName(i), hosttest::handmadePdf(1 + i % 2));
    }
    void expectSourcesUnchanged(int count) {
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(readFile(scratch_ / "in" / docName(i)), hosttest::handmadePdf(1 + i % 2)) << docName(i);
    }
    // Every "*.pdf" of the output folder passes qpdf --check and verifies
    // with the signer required; answers their number.
    std::size_t expectEveryOutputVerifies(const std::string& logs) {
        // Temporaries are skipped here, so the count is only of finished output names.
        std::size_t count = 0;
        for (const auto& n : names(scratch_ / "out")) {
            if (zv::batch::temporaryOwner(n)) continue;
            ++count;
            const hosttest::Command check = hosttest::run("qpdf --check " + hosttest::sh(scratch_ / "out" / n));
            EXPECT_EQ(check.exitCode, 0) << n << ": " << check.output;
        }
        // With no output the verify run is skipped, and 0 is returned.
        if (count == 0) return 0;
        const ProgramResult v = util({ZV_UTIL_PROGRAM, "verify", "-E", "-i", path("out"), "-r", path(logs), "-c",
                                      TestPki::path("ee-2012-256.cer").string()});
        EXPECT_EQ(v.status, 0) << v.err;
        const auto lines = logLines(logFile(scratch_ / logs));
        // Verification logs a name line and a result line per document, so the log must hold 2 *
        // count lines. The result lines sit at the odd indexes.
        EXPECT_EQ(lines.size(), 2 * count);
        for (std::size_t i = 1; i < lines.size(); i += 2) EXPECT_EQ(lines[i], kVerified) << lines[i - 1];
        return count;
    }

    Scratch scratch_;
    EnvChanges env_;
};

struct KillCase {
    int signal;
    int afterDocuments;  // stopped when this many documents were started (0: at once)
};

class KilledRun : public BatchSafetyEndToEnd, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledRun, LeavesOnlyCompleteDocumentsAndTheNextRunFinishes) {
    const KillCase c = GetParam();
    // Two processes are forced, so every kill point also hits a batch that has a worker process.
    env_["ZVPDF_BATCH_PROCESSES"] = "2";
    documents(kDocuments);
    // The output folder exists before the run starts, so temporaries() can list it from the first
    // poll.
    fs::create_directories(scratch_ / "out");
    int status = -1;
    {
        Child run(signArgs("logs"), env_);
        // Each document starts as a new temporary in the output folder.
        std::set<std::string> started;
        // Polling ends when the program exits, when afterDocuments distinct temporaries have been
        // seen, or after 120 seconds. With afterDocuments 0 the loop body never runs, and the
        // signal follows the spawn at once. A temporary that comes and goes between two 500 µs
        // polls is missed, so the count can lag behind the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (run.running() && static_cast<int>(started.size()) < c.afterDocuments &&
               std::chrono::steady_clock::now() < deadline) {
            for (const auto& t : temporaries(scratch_ / "out")) started.insert(t);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // If the program has already ended, signal() sends nothing and wait() returns the stored
        // status.
        run.signal(c.signal);
        status = run.wait();
    }
    // A signal that comes before the run has begun ends the program the
    // ordinary way; one during the run ends it as interrupted.
    if (c.signal != SIGKILL && status != 128 + c.signal) {
        // Interrupted: a failure status, the log says so last.
        EXPECT_EQ(status, 125);
        const auto lines = logLines(logFile(scratch_ / "logs"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "[-] Пакетная обработка прервана пользователем.");
        EXPECT_EQ(temporaries(scratch_ / "out"), std::vector<std::string>{}) << "an interrupted run left a temporary";
    }
    // A status of 0 means the whole batch finished before the signal arrived.
    EXPECT_NE(status, 0) << "the run was not stopped (too fast?)";
    // The outputs left by the stopped run are checked on their own, before the second run adds
    // more.
    expectEveryOutputVerifies("vlogs1");
    expectSourcesUnchanged(kDocuments);

    // The next run removes what the killed one left and finishes the batch.
    const ProgramResult again = util(signArgs("logs2"));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(temporaries(scratch_ / "out"), std::vector<std::string>{});
    EXPECT_EQ(expectEveryOutputVerifies("vlogs2"), static_cast<std::size_t>(kDocuments));
    expectSourcesUnchanged(kDocuments);
}

// The name function turns each case into a test name; for example, KillCase{SIGINT, 7} becomes
// "InterruptAfter7".
INSTANTIATE_TEST_SUITE_P(Points, KilledRun,
                         ::testing::Values(KillCase{SIGKILL, 1}, KillCase{SIGKILL, 4}, KillCase{SIGKILL, 9},
                                           KillCase{SIGKILL, 15}, KillCase{SIGINT, 0}, KillCase{SIGINT, 1},
                                           KillCase{SIGINT, 2}, KillCase{SIGINT, 7}, KillCase{SIGINT, 14},
                                           KillCase{SIGTERM, 5}),
                         [](const auto& p) {
                             const char* name = p.param.signal == SIGKILL  ? "Kill"
                                                : p.param.signal == SIGINT ? "Interrupt"
                                                                           : "Terminate";
                             return std::string(name) + "After" + std::to_string(p.param.afterDocuments);
                         });

// The program's console output goes through a pipe to head, which exits after 5 bytes, so later
// writes meet a closed pipe. The status of the bash command is PIPESTATUS[0], the program's own,
// not head's.
TEST_F(BatchSafetyEndToEnd, ConsoleReaderThatGoesAwayStopsNothing) {
    documents(6);
    std::string command;
    for (const auto& a : signArgs("logs")) command += hosttest::sh(a) + " ";
    std::string env;
    // Only variables that have a value are put on the env command line. The two without one,
    // ZVPDF_PIN and XDG_STATE_HOME, are the ones removed by "env -u".
    for (const auto& [k, v] : env_) env += v ? k + "=" + hosttest::sh(*v) + " " : "";
    const hosttest::Command r =
        hosttest::run("bash -c " + hosttest::sh("env -u ZVPDF_PIN -u XDG_STATE_HOME " + env + command +
                                                "| head -c 5 >/dev/null; exit ${PIPESTATUS[0]}"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(expectEveryOutputVerifies("vlogs"), 6u);
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {docName(i), kSigned});
    // The full log of six signed documents shows that the closed console stopped neither the
    // signing nor the logging.
    EXPECT_EQ(logLines(logFile(scratch_ / "logs")), expected);
}

TEST_F(BatchSafetyEndToEnd, NameWithLineBreaksCannotForgeALogLine) {
    // The name embeds CR LF and a copy of the kSigned line. Written raw, it would show up in the
    // log as a separate success line.
    const std::string forged = "evil\r\n[+] Документ подписан.\r\nx.pdf";
    writeFile(scratch_ / "in" / forged, "not a PDF document\n");
    const ProgramResult r = util(signArgs("logs"));
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = logLines(logFile(scratch_ / "logs"));
    ASSERT_EQ(lines.size(), 2u);
    // Both line breaks appear as the two characters backslash-r and backslash-n, so the name stays
    // on one line. It is followed by a failure line because the content is not a PDF.
    EXPECT_EQ(lines[0], "evil\\r\\n[+] Документ подписан.\\r\\nx.pdf");
    EXPECT_EQ(lines[1].rfind("[-] ", 0), 0u) << lines[1];
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
    // The failed source is copied to the error folder under its exact, unescaped name.
    EXPECT_EQ(names(scratch_ / "err"), std::vector<std::string>{forged});
}

TEST_F(BatchSafetyEndToEnd, VerificationWritesItsJsonReportBesideTheLog) {
    documents(3);
    ASSERT_EQ(util(signArgs("logs")).status, 0);
    // "broken.pdf" sorts before "doc10.pdf", which is why it is the first report entry at 306.
    writeFile(scratch_ / "out" / "broken.pdf", "not a PDF document\n");
    const ProgramResult v = util({ZV_UTIL_PROGRAM, "verify", "-E", "-i", path("out"), "-r", path("vlogs")});
    EXPECT_EQ(v.status, 0) << v.err;
    fs::path report = logFile(scratch_ / "vlogs");
    const auto logText = logLines(report);
    // The report is the log file with its extension replaced by ".jsonl".
    report.replace_extension(".jsonl");
    const std::string text = readFile(report);
    std::vector<nlohmann::json> entries;
    // The report holds one JSON object per line. The ASSERT at 301 also requires the last object
    // to end with a line feed.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        entries.push_back(nlohmann::json::parse(text.substr(at, end - at)));
        at = end + 1;
    }
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0]["file"], "broken.pdf");
    EXPECT_EQ(entries[0]["verdict"], "failed");
    // The report's failure text is the log's result line without its "[-] " prefix.
    EXPECT_EQ("[-] " + entries[0]["failure"].get<std::string>(), logText[1]);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(entries[i]["file"], docName(i - 1));
        EXPECT_EQ(entries[i]["verdict"], "verified");
        EXPECT_TRUE(entries[i]["failure"].is_null());
        EXPECT_TRUE(entries[i]["signatures"].is_array());
    }
}

TEST_F(BatchSafetyEndToEnd, PlugInThatDidNotLoadEndsTheRunWithAFailure) {
    // A plug-in folder whose plug-in file is there but is no plug-in.
    const fs::path plugins = scratch_ / "plug_ins";
    fs::create_directories(plugins);
    // The plug-in file exists but holds text, not a shared object, so loading it fails.
    writeFile(plugins / "ZarvenaPDF.so", "not a shared object");
    documents(3);
    env_["ZVPDF_PLUGIN_DIR"] = plugins.string();
    const ProgramResult r = util(signArgs("logs"));
    EXPECT_EQ(r.status, 125) << r.out << r.err;
    const auto lines = logLines(logFile(scratch_ / "logs"));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         docName(0), "[-] Модуль подписи \"Зарвена PDF\" не загружен. Переустановите \"Зарвена PDF\".",
                         "[-] Пакетная обработка остановлена: остальные документы не обработаны."}));
    // The stop comes before any document is signed, so the output folder stays empty.
    EXPECT_EQ(names(scratch_ / "out"), std::vector<std::string>{});
}

TEST_F(BatchSafetyEndToEnd, WrongPinIsTriedOnceOverABatchThatSkipsErrors) {
    // A second signer whose key needs a PIN is imported. The PIN is passed through ZV_TEST_PIN
    // only for this one import.
    store({"import", TestPki::path("ee-pin.cer").string(), "--key", TestPki::path("ee-pin.key.pem").string(),
           "--pin-env", "ZV_TEST_PIN"},
          {{"ZV_TEST_PIN", TestPki::read("pin.txt")}});
    documents(10);
    std::vector<std::string> argv = signArgs("logs");
    // argv[12] is the certificate path in signArgs, so the run now signs with the PIN-protected
    // key.
    argv[12] = TestPki::path("ee-pin.cer").string();
    env_["ZVPDF_PIN"] = "not the PIN";
    // One process, and a second one waiting for documents.
    for (const char* processes : {"1", "2"}) {
        SCOPED_TRACE(processes);
        env_["ZVPDF_BATCH_PROCESSES"] = processes;
        // The logs and error folders are cleared before each pass, so the checks below see only
        // the current pass.
        fs::remove_all(scratch_ / "logs");
        fs::remove_all(scratch_ / "err");
        const ProgramResult r = util(argv);
        EXPECT_EQ(r.status, 125) << r.out << r.err;
        EXPECT_EQ(r.err.rfind("Exception: 0x8010006B ", 0), 0u) << r.err;
        const auto lines = logLines(logFile(scratch_ / "logs"));
        // A name line, one failure line and the stop line: although -E skips document errors, the
        // run ends at the first document in both passes.
        ASSERT_EQ(lines.size(), 3u) << "the PIN was tried on more than one document";
        EXPECT_EQ(lines[0], docName(0));
        EXPECT_EQ(lines[2], "[-] Пакетная обработка остановлена: остальные документы не обработаны.");
        EXPECT_EQ(names(scratch_ / "out"), std::vector<std::string>{});
        EXPECT_EQ(names(scratch_ / "err"), std::vector<std::string>{docName(0)});
        // The console never reports a second document.
        EXPECT_EQ(r.out.find("Document: 2"), std::string::npos) << r.out;
    }
}

// A run watched from outside: whether a second process of the same program
// (the batch's worker) ran beside it.
struct WatchedRun {
    // The result is filled in only after the program has been reaped by finishProgram.
    ProgramResult result;
    bool workerSeen = false;
};

// A child of the program that ignores SIGINT and SIGTERM, as the batch's
// worker does (a sanitizer's helper task at exit is a child too).
bool hasWorker(pid_t pid) {
    // The file lists the direct children of the main thread as whitespace-separated pids. A child
    // that exits between reads gives an empty status stream and is skipped.
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child = 0; children >> child;) {
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigIgn:", 0) != 0) continue;
            // SigIgn is a hex mask in which bit n-1 stands for signal n. With SIGINT 2 and SIGTERM
            // 15 on Linux, stops is 0x4002, and both bits must be set.
            const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
            const unsigned long long stops = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
            if ((ignored & stops) == stops) return true;
        }
    }
    return false;
}

WatchedRun watchedRun(const std::vector<std::string>& argv, const EnvChanges& env) {
    const StartedProgram started = startProgram(argv, env);
    WatchedRun run;
    while (true) {
        siginfo_t info{};
        // WNOWAIT detects the exit without reaping, so the pid stays valid for the /proc reads and
        // for finishProgram, which collects it.
        if (::waitid(P_PID, static_cast<id_t>(started.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == started.pid)
            break;
        // The check stops after the first sighting. A worker that lives shorter than one 200 µs
        // poll can go unseen.
        if (!run.workerSeen) run.workerSeen = hasWorker(started.pid);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    run.result = finishProgram(started);
    return run;
}

constexpr int kManyDocuments = 20;
// docName(7), "doc17.pdf", is overwritten in SetUp with text that is not a PDF, which puts a
// failure in the middle of the 20-document batch.
constexpr int kBroken = 7;

class TwoProcesses : public BatchSafetyEndToEnd {
protected:
    void SetUp() override {
        BatchSafetyEndToEnd::SetUp();
        documents(kManyDocuments);
        writeFile(scratch_ / "in" / docName(kBroken), "not a PDF document\n");
    }
    // The run with one and with two processes, the first one's log and
    // output folders renamed with "1".
    std::pair<WatchedRun, WatchedRun> bothWays(std::vector<std::string> argv, const std::string& logs,
                                               const std::vector<std::string>& outputs) {
        // The one-process run goes first. Its folders are renamed with "1" so the two-process run
        // writes fresh ones, and everything is then compared pair by pair.
        WatchedRun one, two;
        for (const char* processes : {"1", "2"}) {
            EnvChanges env = env_;
            env["ZVPDF_BATCH_PROCESSES"] = processes;
            (processes[0] == '1' ? one : two) = watchedRun(argv, env);
            if (processes[0] == '1')
                for (const auto& folder : outputs) fs::rename(scratch_ / folder, scratch_ / (folder + "1"));
            if (processes[0] == '1') fs::rename(scratch_ / logs, scratch_ / (logs + "1"));
        }
        EXPECT_FALSE(one.workerSeen);
        EXPECT_TRUE(two.workerSeen);
        EXPECT_EQ(two.result.out, one.result.out);
        EXPECT_EQ(two.result.err, one.result.err);
        EXPECT_EQ(two.result.status, one.result.status);
        EXPECT_EQ(logLines(logFile(scratch_ / logs)), logLines(logFile(scratch_ / (logs + "1"))));
        for (const auto& folder : outputs) {
            EXPECT_EQ(names(scratch_ / folder), names(scratch_ / (folder + "1"))) << folder;
            // Neither run may leave a temporary in any output folder.
            EXPECT_EQ(temporaries(scratch_ / folder), std::vector<std::string>{}) << folder;
        }
        return {one, two};
    }
};

TEST_F(TwoProcesses, SignAndVerifyReportExactlyAsOneProcess) {
    const auto [one, two] = bothWays(signArgs("logs"), "logs", {"out", "err"});
    EXPECT_EQ(two.result.status, 0) << two.result.err;
    const auto lines = logLines(logFile(scratch_ / "logs"));
    ASSERT_EQ(lines.size(), 2u * kManyDocuments);
    for (int i = 0; i < kManyDocuments; ++i) {
        EXPECT_EQ(lines[2 * i], docName(i));
        // Every result line is kSigned except the one for index 7.
        EXPECT_EQ(lines[2 * i + 1] == kSigned, i != kBroken) << lines[2 * i + 1];
    }
    EXPECT_EQ(names(scratch_ / "err"), std::vector<std::string>{docName(kBroken)});
    EXPECT_EQ(expectEveryOutputVerifies("vlogs"), static_cast<std::size_t>(kManyDocuments - 1));
    // Only the sources before the broken one are compared, since doc17 no longer matches
    // handmadePdf.
    expectSourcesUnchanged(kBroken);
    // Both processes draw their own random numbers after the fork: two
    // signatures of the same document in the same second never match.
    std::set<std::string> signatures;
    for (const auto& n : names(scratch_ / "out")) {
        const std::string text = readFile(scratch_ / "out" / n);
        // The last "/Contents <" up to the next '>' is taken as the signature's fingerprint.
        // Nineteen distinct fingerprints at 456 means no two outputs share a signature.
        const std::size_t at = text.rfind("/Contents <");
        ASSERT_NE(at, std::string::npos) << n;
        signatures.insert(text.substr(at, text.find('>', at) - at));
    }
    EXPECT_EQ(signatures.size(), static_cast<std::size_t>(kManyDocuments - 1));

    // Verification of the sources (one is no PDF, the rest unsigned) and of
    // the signed copies: the log and the JSON report alike.
    for (const std::string in : {"in", "out"}) {
        fs::remove_all(scratch_ / "vlogs");
        fs::remove_all(scratch_ / "vlogs1");
        const auto verified = bothWays({ZV_UTIL_PROGRAM, "verify", "-E", "-i", path(in), "-r", path("vlogs"), "-c",
                                        TestPki::path("ee-2012-256.cer").string()},
                                       "vlogs", {});
        EXPECT_EQ(verified.second.result.status, 0) << verified.second.result.err;
        fs::path report = logFile(scratch_ / "vlogs"), report1 = logFile(scratch_ / "vlogs1");
        // replace_extension changes report and report1 in place; the two JSON reports must match
        // byte for byte.
        EXPECT_EQ(readFile(report.replace_extension(".jsonl")), readFile(report1.replace_extension(".jsonl")));
    }
}

TEST_F(TwoProcesses, FailureWithoutSkipErrorsStopsThereAndLeavesNothingAhead) {
    std::vector<std::string> argv = signArgs("logs");
    // The erase relies on -E being at index 2; without it, the first failure ends the run.
    ASSERT_EQ(argv[2], "-E");
    argv.erase(argv.begin() + 2);
    const auto [one, two] = bothWays(argv, "logs", {"out", "err"});
    // ERROR_OPEN_FAILED.
    EXPECT_EQ(two.result.status, 110) << two.result.err;
    const auto lines = logLines(logFile(scratch_ / "logs"));
    // Documents 0 to 7 each log a name and a result, and nothing is logged after the broken one.
    ASSERT_EQ(lines.size(), 2u * (kBroken + 1));
    EXPECT_EQ(lines[2 * kBroken], docName(kBroken));
    EXPECT_EQ(lines.back().rfind("[-] ", 0), 0u) << lines.back();
    std::vector<std::string> signedNames;
    for (int i = 0; i < kBroken; ++i) signedNames.push_back(docName(i));
    // Only the seven documents before the failure are signed, and nothing is left for the
    // documents after it.
    EXPECT_EQ(names(scratch_ / "out"), signedNames);
    EXPECT_EQ(names(scratch_ / "err"), std::vector<std::string>{docName(kBroken)});
    expectSourcesUnchanged(kBroken);
}

TEST_F(BatchSafetyEndToEnd, DefaultLogFolderOfAnotherUserIsNamedInTheMessage) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    documents(1);
    const fs::path logs = scratch_ / "home" / ".local" / "state" / "zarvena" / "logs";
    fs::create_directories(logs);
    // Giving the folder to another uid needs root, which is why the test is skipped otherwise.
    ASSERT_EQ(::chown(logs.c_str(), 4242, 4242), 0);
    std::vector<std::string> argv = signArgs("unused");
    // Removing "-r" and its path (indexes 9 and 10) makes argv[9] "-c". With XDG_STATE_HOME
    // removed in SetUp, the default log folder is the one under HOME created above.
    argv.erase(argv.begin() + 9, argv.begin() + 11);  // no -r: the default folder
    ASSERT_EQ(argv[9], "-c");
    const ProgramResult r = util(argv);
    EXPECT_EQ(r.status, 125);
    EXPECT_NE(r.err.find(logs.string() + " (owned by another user)"), std::string::npos) << r.err;
    EXPECT_EQ(names(scratch_ / "out"), std::vector<std::string>{});
}

}  // namespace
