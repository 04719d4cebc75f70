#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "batch/DocumentOutcome.h"
#include "batch/DocumentWorker.h"

namespace zv::batch {

// What the engine and its worker process say to each other over a stream
// socket: one message is a 32-bit length (host order: both ends are one
// program on one machine) and that many bytes. A task is its two paths; an
// outcome its fields. Decoding takes nothing on trust: a message that does
// not parse whole is nullopt.

std::string encodeTask(const DocumentTask& task);
std::optional<DocumentTask> decodeTask(const std::string& message);

std::string encodeOutcome(const DocumentOutcome& outcome);
std::optional<DocumentOutcome> decodeOutcome(const std::string& message);

// Writes one message; false when the other end is gone (no SIGPIPE).
bool writeMessage(int fd, const std::string& message);
// Reads one message; nullopt at the end of the stream, on a failure or a
// message longer than `limit`.
std::optional<std::string> readMessage(int fd, std::size_t limit);

// The longest message either end accepts: a verification report with its
// findings fits many times over.
inline constexpr std::size_t kWorkerMessageLimit = std::size_t{64} << 20;

}  // namespace zv::batch
