/*
 * Serves one request on one socket under a single deadline. serve polls through waitFor and feeds
 * received bytes to an HttpRequestParser until it completes or fails. It then picks the handler's
 * answer, the parser's error, a 408 or a 500, and sendAll writes it before lingerClose drains the
 * peer. waitFor watches the socket and the shared cancel descriptor together, so cancellation
 * interrupts both reading and writing. A client that closes or errors before the request is
 * complete gets no answer at all.
 */
#include "services/HttpConnection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "services/HttpRequestParser.h"

namespace zv::testsvc {
namespace {

using Clock = std::chrono::steady_clock;

// Clamps an expired deadline to 0 so poll only checks readiness without waiting; e.g. 1500 ms left
// gives 1500, and 20 ms past the deadline gives 0.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

HttpConnection::HttpConnection(Zarvena::UniqueFd socket, int cancelFd, HttpLimits limits,
                               std::chrono::milliseconds timeout)
    : socket_(std::move(socket)), cancelFd_(cancelFd), limits_(limits), timeout_(timeout) {}

HttpConnection::Wait HttpConnection::waitFor(short events, Clock::time_point deadline) const {
    for (;;) {
        pollfd fds[2] = {{socket_.get(), events, 0}, {cancelFd_, POLLIN, 0}};
        const int n = ::poll(fds, 2, remainingMs(deadline));
        // A signal restarts the wait with the time left recomputed from the same deadline.
        if (n < 0 && errno == EINTR) continue;
        // Zero means the deadline passed; any other poll error is treated the same way.
        if (n <= 0) return Wait::TimedOut;
        // Cancellation is checked before socket readiness, so it wins when both are signalled.
        if ((fds[1].revents & POLLIN) != 0) return Wait::Cancelled;
        return Wait::Ready;
    }
}

void HttpConnection::serve(const HttpHandler& handler) {
    // One deadline covers the whole read, so a client trickling bytes cannot extend it.
    const auto deadline = Clock::now() + timeout_;
    HttpRequestParser parser(limits_);
    char chunk[16 * 1024];
    HttpResponse response;
    for (;;) {
        const Wait w = waitFor(POLLIN, deadline);
        if (w == Wait::Cancelled) return;
        if (w == Wait::TimedOut) {
            std::fprintf(stderr, "zvtestservices: request not received in time\n");
            response = HttpResponse::text(408, "request not received in time");
            break;
        }
        const ssize_t n = ::recv(socket_.get(), chunk, sizeof chunk, 0);
        // The socket is non-blocking, so a wakeup without data just polls again.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return;  // the client went away; nobody to answer
        const auto state = parser.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
        if (state == HttpRequestParser::State::Failed) {
            std::fprintf(stderr, "zvtestservices: refused a request: %d %s\n", parser.errorStatus(),
                         parser.errorText().c_str());
            response = HttpResponse::text(parser.errorStatus(), parser.errorText());
            break;
        }
        if (state == HttpRequestParser::State::Complete) {
            try {
                // Handler exceptions become a 500, so the client still gets an answer and the
                // thread goes on to close normally.
                response = handler(parser.request());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "zvtestservices: %s %s failed: %s\n", parser.request().method.c_str(),
                             parser.request().target.c_str(), e.what());
                response = HttpResponse::text(500, "internal error");
            }
            break;
        }
    }
    // Lingering only follows a complete send; when sending failed or was cancelled it is skipped.
    if (sendAll(response.serialize())) lingerClose();
}

bool HttpConnection::sendAll(const std::string& bytes) {
    // Sending gets its own deadline of timeout_, counted from the start of the write.
    const auto deadline = Clock::now() + timeout_;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of raising SIGPIPE.
        const ssize_t n = ::send(socket_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // A full send buffer or a zero-byte write waits for POLLOUT; a timeout or cancel gives up.
        if (waitFor(POLLOUT, deadline) != Wait::Ready) return false;
    }
    return true;
}

// An answer given before the whole request was read (413, 431, ...) is lost
// when the socket closes with unread input (the kernel then sends a reset), so
// half-close and drain for a moment first.
void HttpConnection::lingerClose() {
    ::shutdown(socket_.get(), SHUT_WR);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    std::size_t drained = 0;
    char chunk[16 * 1024];
    // Draining stops at the peer's EOF, after 2 seconds, on cancel, or once 4 * maxBodyBytes (4
    // MiB by default) were discarded.
    while (drained < 4 * limits_.maxBodyBytes && waitFor(POLLIN, deadline) == Wait::Ready) {
        const ssize_t n = ::recv(socket_.get(), chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return;
        drained += static_cast<std::size_t>(n);
    }
}

}  // namespace zv::testsvc
