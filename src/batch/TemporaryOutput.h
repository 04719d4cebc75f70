#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zv::batch {

// Outputs are made under a temporary name in their own folder and renamed
// to their final name only when complete, so a run that is killed leaves no
// half-written document under a "*.pdf" name. The name is
// ".zvpdf-<pid>-<n>.partial": hidden, not "*.pdf", and it tells which
// process made it.

// A new temporary name in `folder` for this process.
std::filesystem::path temporaryPath(const std::filesystem::path& folder);

// The process that made a temporary of that bare name; nullopt when the
// name is not one of ours.
std::optional<pid_t> temporaryOwner(const std::string& name);

// Removes the temporaries in `folder` whose process is gone; those of a
// live process (this one included) stay. Answers how many were removed.
int removeStaleTemporaries(const std::filesystem::path& folder);

}  // namespace zv::batch
