#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "batch/DocumentWorker.h"
#include "zvlib/UniqueFd.h"

namespace zv::batch {

struct BatchSettings;

// A second process that signs or verifies documents for the engine, with a
// PDF host of its own (the host, the plug-in and the core keep per-process
// state, so two documents at once need two processes). It is forked before
// this process starts its own host, so it has the settings and the PIN in
// memory and nothing crosses the socket but paths and outcomes. It ignores
// SIGINT and SIGTERM (the engine decides how a run stops), holds no standard
// input or output, and ends when the socket closes or this process dies.
class ProcessWorker : public DocumentWorker {
public:
    enum class Mode { Sign, Verify };

    // Whether a run over `documents` is worth a second process: from 8
    // documents with at least 2 CPUs online. ZVPDF_BATCH_PROCESSES=1 turns
    // it off, =2 on whatever the count.
    static bool wanted(std::int32_t documents);
    // Forks the worker; nullptr when it cannot be done safely (this process
    // runs threads already) or the system refuses. `settings` are the run's.
    static std::unique_ptr<ProcessWorker> start(const BatchSettings& settings, Mode mode);

    // Use start(): the forked process and this end of its socket.
    ProcessWorker(pid_t pid, Zarvena::UniqueFd socket) : pid_(pid), socket_(std::move(socket)) {}
    // Ends the worker: closes the socket and waits for it (killed when it
    // has a document or does not end soon).
    ~ProcessWorker() override;
    ProcessWorker(const ProcessWorker&) = delete;
    ProcessWorker& operator=(const ProcessWorker&) = delete;

    bool send(const DocumentTask& task) override;
    std::optional<DocumentOutcome> receive() override;
    void abandon() override { end(true); }

    pid_t pid() const { return pid_; }

private:
    void end(bool force);

    pid_t pid_;
    Zarvena::UniqueFd socket_;
    bool busy_ = false;
};

}  // namespace zv::batch
