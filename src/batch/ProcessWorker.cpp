#include "batch/ProcessWorker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "batch/AutomationHost.h"
#include "batch/BatchSettings.h"
#include "batch/DocumentRun.h"
#include "batch/WorkerMessages.h"

namespace zv::batch {
namespace {

// Whether this process runs one thread: fork copies only the calling one,
// and a lock held by another would stay locked in the child for ever.
bool singleThreaded() {
    std::error_code error;
    int threads = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++threads;
    return !error && threads == 1;
}

void ignoreSignal(int number) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(number, &ignore, nullptr);
}

void toDevNull(int fd, int flags) {
    const int null = ::open("/dev/null", flags | O_CLOEXEC);
    if (null < 0) return;
    ::dup2(null, fd);
    ::close(null);
}

// The worker's life: one task, one outcome, until the socket closes.
// Answers its exit status.
int serve(int socket, const BatchSettings& settings, ProcessWorker::Mode mode) noexcept {
    try {
        AutomationHost host;
        const HostDocumentFactory factory = host.factory();
        while (const std::optional<std::string> message = readMessage(socket, kWorkerMessageLimit)) {
            const std::optional<DocumentTask> task = decodeTask(*message);
            if (!task) return 1;
            const DocumentOutcome outcome = mode == ProcessWorker::Mode::Sign
                                                ? signDocument(factory, task->document, settings, task->signedCopy)
                                                : verifyDocument(factory, task->document, settings);
            if (!writeMessage(socket, encodeOutcome(outcome))) return 1;
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

}  // namespace

bool ProcessWorker::wanted(std::int32_t documents) {
    if (const char* choice = std::getenv("ZVPDF_BATCH_PROCESSES")) {
        if (std::strcmp(choice, "1") == 0) return false;
        if (std::strcmp(choice, "2") == 0) return true;
    }
    return documents >= 8 && ::sysconf(_SC_NPROCESSORS_ONLN) >= 2;
}

std::unique_ptr<ProcessWorker> ProcessWorker::start(const BatchSettings& settings, Mode mode) {
    if (!singleThreaded()) return nullptr;
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    Zarvena::UniqueFd mine(ends[0]), theirs(ends[1]);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return nullptr;
    if (pid == 0) {
        mine.reset();
        // Gone with the engine's process, even when it is killed.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
        // Ctrl-C reaches the whole process group: the engine finishes or
        // drops this process's document itself.
        ignoreSignal(SIGINT);
        ignoreSignal(SIGTERM);
        ignoreSignal(SIGPIPE);
        toDevNull(STDIN_FILENO, O_RDONLY);
        toDevNull(STDOUT_FILENO, O_WRONLY);
        // No destructor or exit handler of the engine's process runs here:
        // its log, outputs and console buffers are the engine's.
        ::_exit(serve(theirs.get(), settings, mode));
    }
    return std::make_unique<ProcessWorker>(pid, std::move(mine));
}

ProcessWorker::~ProcessWorker() { end(busy_); }

bool ProcessWorker::send(const DocumentTask& task) {
    if (!socket_ || busy_) return false;
    busy_ = writeMessage(socket_.get(), encodeTask(task));
    if (!busy_) end(true);
    return busy_;
}

std::optional<DocumentOutcome> ProcessWorker::receive() {
    if (!socket_ || !busy_) return std::nullopt;
    const std::optional<std::string> message = readMessage(socket_.get(), kWorkerMessageLimit);
    busy_ = false;
    std::optional<DocumentOutcome> outcome;
    if (message) outcome = decodeOutcome(*message);
    if (!outcome) end(true);
    return outcome;
}

void ProcessWorker::end(bool force) {
    if (pid_ <= 0) return;
    socket_.reset();
    busy_ = false;
    // An idle worker ends at the closed socket; one that does not end soon
    // is ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    if (force) ::kill(pid_, SIGKILL);
    while (true) {
        const pid_t r = ::waitpid(pid_, &status, force ? 0 : WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) break;
        if (r == 0 && std::chrono::steady_clock::now() >= deadline) {
            force = true;
            ::kill(pid_, SIGKILL);
        } else if (r == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    pid_ = -1;
}

}  // namespace zv::batch
