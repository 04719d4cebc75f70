#pragma once

#include <cstdint>
#include <functional>

namespace zv::ipc {

// What CoreProxy needs from the plug-in around the four dialog operations.
// Their exchange runs on a worker thread, because the broker shows the
// dialog modally over a host window that must stay responsive meanwhile.
class ProxyHost {
public:
    virtual ~ProxyHost() = default;

    // Blocks the calling thread until `finished()` is true, dispatching the
    // host's pending events (and showing the wait cursor) while it waits.
    virtual void waitForDialog(const std::function<bool()>& finished) = 0;

    // Tells the user about a failure of the dialog machinery itself: the
    // catalogue text of `messageCode` with `systemError` (the plug-in's alert).
    virtual void reportError(std::int32_t messageCode, std::uint32_t systemError) = 0;
};

}  // namespace zv::ipc
