#pragma once

#include <atomic>
#include <cstdint>

#include "zvlib/Export.h"

namespace zv::host {

// How much of the bytes a signature covers the handler has read, and the
// embedder's wish to stop. The host's thread writes it while the handler
// reads; a window reads it from its own thread to draw a progress bar.
class ZV_EXPORT SigningProgress {
public:
    std::uint64_t delivered() const { return delivered_.load(std::memory_order_relaxed); }
    // 0 until the handler starts reading.
    std::uint64_t total() const { return total_.load(std::memory_order_relaxed); }

    // The read ends early, as a failed one: the handler's value is thrown
    // away and nothing is written. Kept until the next signing starts.
    void requestCancel() { cancel_.store(true); }
    bool cancelRequested() const { return cancel_.load(); }

    // The host's side.
    void reset() {
        delivered_ = 0;
        total_ = 0;
        cancel_ = false;
    }
    void start(std::uint64_t total) {
        delivered_ = 0;
        total_ = total;
    }
    void advance(std::uint64_t bytes) { delivered_.fetch_add(bytes, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> delivered_{0};
    std::atomic<std::uint64_t> total_{0};
    std::atomic<bool> cancel_{false};
};

}  // namespace zv::host
