#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zv::batch {

// Finished outputs that still wait under their temporary names. They get
// their final names in groups: first one flush of their folders' file
// systems (syncfs), then the renames. A power loss can then cost outputs,
// never leave a final name on data that did not reach the disk, and the
// run pays one flush per group instead of one per document.
class PendingOutputs {
public:
    struct Policy {
        std::size_t documents = 64;           // a group's size at most
        std::chrono::milliseconds age{2000};  // the oldest waits no longer
    };
    // One output that could not be given its final name; its temporary is
    // gone.
    struct Failure {
        std::filesystem::path target;
        std::uint32_t code = 0;
    };

    PendingOutputs() = default;
    explicit PendingOutputs(Policy policy) : policy_(policy) {}
    // Removes the temporaries never committed: a run that ends by an
    // exception has no complete group to vouch for.
    ~PendingOutputs();
    PendingOutputs(const PendingOutputs&) = delete;
    PendingOutputs& operator=(const PendingOutputs&) = delete;

    void add(std::filesystem::path temporary, std::filesystem::path target, bool overwrite);
    // Whether the group is full or its oldest output has waited long enough.
    bool due() const;
    // Flushes and renames every pending output. A flush that fails places
    // none of them: each becomes a failure with the flush's code.
    std::vector<Failure> commit();

    std::size_t size() const { return pending_.size(); }
    // The number of flushes made (for tests and benchmarks).
    std::size_t flushes() const { return flushes_; }

private:
    struct Output {
        std::filesystem::path temporary;
        std::filesystem::path target;
        bool overwrite = false;
    };

    Policy policy_;
    std::vector<Output> pending_;
    std::chrono::steady_clock::time_point oldest_{};
    std::size_t flushes_ = 0;
};

}  // namespace zv::batch
