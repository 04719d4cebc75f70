/*
 * Holds finished temporaries until they are due, then commit flushes each distinct folder's file
 * system once and gives every output its final name through placeFile.
 */
#include "batch/PendingOutputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "batch/FileCopy.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::batch {
namespace {

// 0 or the Win32 code of the failure.
std::uint32_t flushFileSystem(const std::filesystem::path& folder) {
    const Zarvena::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // errno comes from whichever of open or syncfs failed. syncfs flushes the whole file system
    // holding the folder.
    if (!fd || ::syncfs(fd.get()) != 0) return Zarvena::win::errnoToWin32(errno);
    return 0;
}

}  // namespace

PendingOutputs::~PendingOutputs() {
    for (const Output& output : pending_) ::unlink(output.temporary.c_str());
}

void PendingOutputs::add(std::filesystem::path temporary, std::filesystem::path target, bool overwrite) {
    // Set only when a group begins, so age is counted from its first output.
    if (pending_.empty()) oldest_ = std::chrono::steady_clock::now();
    pending_.push_back({std::move(temporary), std::move(target), overwrite});
}

bool PendingOutputs::due() const {
    if (pending_.empty()) return false;
    // With the default policy, a group is due at 64 outputs or once its oldest has waited 2000 ms.
    return pending_.size() >= policy_.documents || std::chrono::steady_clock::now() - oldest_ >= policy_.age;
}

std::vector<PendingOutputs::Failure> PendingOutputs::commit() {
    std::vector<Failure> failures;
    if (pending_.empty()) return failures;
    std::vector<std::filesystem::path> folders;
    for (const Output& output : pending_) {
        const auto folder = output.temporary.parent_path();
        bool known = false;
        for (const auto& f : folders) known = known || f == folder;
        if (!known) folders.push_back(folder);
    }
    std::uint32_t flushed = 0;
    for (const auto& folder : folders)
        if (const std::uint32_t code = flushFileSystem(folder); code != 0 && flushed == 0) flushed = code;
    // Counted once per commit, however many folders were flushed.
    ++flushes_;

    std::vector<Output> outputs;
    // Swapping empties pending_ before any rename, so the destructor never unlinks these and add
    // starts a fresh group.
    outputs.swap(pending_);
    for (const Output& output : outputs) {
        if (flushed != 0) {
            ::unlink(output.temporary.c_str());
            failures.push_back({output.target, flushed});
            continue;
        }
        if (const std::uint32_t code = placeFile(output.temporary, output.target, output.overwrite))
            failures.push_back({output.target, code});
    }
    return failures;
}

}  // namespace zv::batch
