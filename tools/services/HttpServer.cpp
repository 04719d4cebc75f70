/*
 * Runs the accept loop. The constructor binds, listens and creates the cancel eventfd; run polls
 * the stop descriptors and the listening socket and starts one thread per accepted connection,
 * whose HttpConnection serves handler_. Each worker's done flag lets the loop join finished
 * threads without blocking, and the connection limit is kept by not polling the listen socket
 * while it is reached. Stopping writes the eventfd, which every connection polls, then joins all
 * threads. handler_ may run on several threads at once.
 */
#include "services/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <list>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace zv::testsvc {
namespace {

// Reads errno at the throw, so it must be called right after the failing system call.
[[noreturn]] void throwErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

struct Worker {
    std::thread thread;
    // Shared with the thread, which sets it as its last step; reap reads it to know join will not
    // block.
    std::shared_ptr<std::atomic<bool>> done;
};

// With all false only finished threads are joined; with all true every thread is joined, waiting
// on running ones.
void reap(std::list<Worker>& workers, bool all) {
    for (auto it = workers.begin(); it != workers.end();) {
        if (all || it->done->load()) {
            it->thread.join();
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

HttpServer::HttpServer(Options options, HttpHandler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options_.port);
    if (::inet_pton(AF_INET, options_.bindAddress.c_str(), &addr.sin_addr) != 1)
        throw std::invalid_argument("not an IPv4 address: " + options_.bindAddress);

    listen_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listen_.valid()) throwErrno("socket");
    const int on = 1;
    ::setsockopt(listen_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listen_.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        throwErrno("bind " + options_.bindAddress + ":" + std::to_string(options_.port));
    if (::listen(listen_.get(), 64) != 0) throwErrno("listen");
    socklen_t len = sizeof addr;
    // With port 0 the kernel chose the port; getsockname reads it back for port().
    if (::getsockname(listen_.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) throwErrno("getsockname");
    port_ = ntohs(addr.sin_port);

    // Stays readable once written: every connection's poll sees it.
    cancel_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!cancel_.valid()) throwErrno("eventfd");
}

HttpServer::~HttpServer() = default;

void HttpServer::run(const std::vector<int>& stopFds) {
    std::list<Worker> workers;
    for (;;) {
        reap(workers, false);
        std::vector<pollfd> fds;
        for (int fd : stopFds) fds.push_back({fd, POLLIN, 0});
        // At the limit the listen socket is not polled, leaving new connections queued in the
        // backlog of 64.
        const bool accepting = workers.size() < options_.maxConnections;
        if (accepting) fds.push_back({listen_.get(), POLLIN, 0});
        // At the connection limit, look again shortly for finished workers.
        const int n = ::poll(fds.data(), fds.size(), accepting ? -1 : 100);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno("poll");
        }
        bool stop = false;
        // Any event on a stop descriptor, hangup or error included, ends the loop.
        for (std::size_t i = 0; i < stopFds.size(); ++i) stop = stop || fds[i].revents != 0;
        if (stop) break;
        // fds.back() is the listen socket only when accepting.
        if (!accepting || (fds.back().revents & POLLIN) == 0) continue;

        // The accepted socket is non-blocking, as HttpConnection's poll loops expect.
        Zarvena::UniqueFd client(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!client.valid()) {
            // Out of descriptors: back off instead of spinning on a listen
            // socket that stays readable. Otherwise the peer merely gave up.
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            auto connection = std::make_unique<HttpConnection>(std::move(client), cancel_.get(), options_.limits,
                                                               options_.connectionTimeout);
            // The lambda owns the connection, so it lives as long as its thread; done is set only
            // after serve returns.
            workers.push_back({std::thread([this, c = std::move(connection), done] {
                                   c->serve(handler_);
                                   done->store(true);
                               }),
                               done});
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "zvtestservices: cannot start a connection thread: %s\n", e.what());
        }
    }
    const std::uint64_t one = 1;
    // One write leaves the eventfd readable for good, so every connection's waitFor returns
    // Cancelled.
    if (::write(cancel_.get(), &one, sizeof one) < 0)
        std::fprintf(stderr, "zvtestservices: cannot cancel open connections\n");
    reap(workers, true);
}

}  // namespace zv::testsvc
