#pragma once

#include <string_view>

namespace zv::broker {

// Exit codes of zvpdfbroker.
inline constexpr int kExitHostEnded = 0;  // the host process ended and the wait for it succeeded
inline constexpr int kExitFailed = 1;     // bad command line, no host process, no socket, no thread

// The broker program: binds the core, reads the command line, opens the host
// process, creates the channel's socket, serves one client on the service
// thread and waits for the host process to end. Returns the exit code. When
// the service thread is still inside a core operation as the host ends, the
// process is ended right here (the operation gets no reply).
int runBroker(std::u16string_view commandLine);

}  // namespace zv::broker
