/*
 * Adapts the host's broker start to the connection's sandbox table. The host returns a process
 * descriptor and a channel name; the descriptor is turned into a process id and then closed, and
 * the name is copied into the caller's fixed buffer.
 */
#include "ZarvenaPDF/SandboxBridge.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace zv::plugin {

pid_t processOfDescriptor(int pidfd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(pidfd));
    std::string line;
    while (std::getline(info, line)) {
        // Only a line that begins with "Pid:" counts; rfind at position 0 tests for the prefix.
        if (line.rfind("Pid:", 0) != 0) continue;
        const long pid = std::strtol(line.c_str() + 4, nullptr, 10);
        // The first Pid line decides the result: a value that does not parse or is not positive
        // gives 0.
        return pid > 0 ? static_cast<pid_t>(pid) : 0;
    }
    return 0;
}

bool SandboxBridge::canStartBroker() { return host_.canStartBroker(); }

pid_t SandboxBridge::startBroker(std::u16string_view brokerFileName,
                                 std::span<char16_t, zv::ipc::kChannelNameUnits> channel) {
    std::u16string name;
    const int pidfd = host_.startBroker(std::u16string(brokerFileName), name);
    // A negative descriptor means the host did not start a broker, and 0 stands for no process.
    if (pidfd < 0) return 0;
    const pid_t pid = processOfDescriptor(pidfd);
    ::close(pidfd);
    // One unit is kept for the terminator: a buffer of N units takes at most N−1 units of the
    // name, and a longer name is cut.
    const std::size_t n = std::min(name.size(), channel.size() - 1);
    std::copy_n(name.begin(), n, channel.begin());
    channel[n] = u'\0';
    return pid;
}

}  // namespace zv::plugin
