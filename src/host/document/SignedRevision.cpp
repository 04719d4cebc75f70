/*
 * Opens a file's first `end` bytes as a standalone qpdf document with warnings silenced and
 * recovery off. A prefix of up to 4 MiB is copied into memory_ and parsed from there; a longer one
 * is parsed through the prefix source on demand.
 */
#include "host/document/SignedRevision.h"

#include <memory>
#include <stdexcept>

#include "host/document/PrefixInputSource.h"

namespace zv::host {
namespace {

constexpr std::uint64_t kMemoryParseLimit = 4u << 20;

}  // namespace

SignedRevision::SignedRevision(const std::filesystem::path& path, std::uint64_t end) {
    qpdf_.setSuppressWarnings(true);
    qpdf_.setAttemptRecovery(false);
    auto source = std::make_shared<PrefixInputSource>(path, end);
    if (end <= kMemoryParseLimit) {
        memory_.resize(static_cast<std::size_t>(end));
        // A short read means the file ends before `end`, so the signed range cannot be one of its
        // revisions.
        if (source->read(memory_.data(), memory_.size()) != memory_.size())
            throw std::runtime_error(path.string() + ": shorter than the signed range");
        qpdf_.processMemoryFile(path.c_str(), memory_.data(), memory_.size());
    } else {
        qpdf_.processInputSource(source);
    }
}

}  // namespace zv::host
