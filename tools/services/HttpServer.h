#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "services/HttpConnection.h"
#include "services/HttpLimits.h"
#include "zvlib/UniqueFd.h"

namespace zv::testsvc {

// A small HTTP/1.x server: one thread per connection (bounded), one request
// per connection, a deadline per connection.
class HttpServer {
public:
    struct Options {
        std::string bindAddress = "127.0.0.1";
        std::uint16_t port = 0;  // 0: the kernel picks a free one
        HttpLimits limits;
        std::chrono::milliseconds connectionTimeout{10000};
        std::size_t maxConnections = 32;
    };

    // Binds and listens at once, so port() is known before run().
    // Throws std::system_error when the address cannot be bound.
    HttpServer(Options options, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const { return port_; }

    // Serves until one of stopFds becomes readable, then cancels open
    // connections and waits for their threads.
    void run(const std::vector<int>& stopFds);

private:
    Options options_;
    HttpHandler handler_;
    Zarvena::UniqueFd listen_;
    Zarvena::UniqueFd cancel_;
    std::uint16_t port_ = 0;
};

}  // namespace zv::testsvc
