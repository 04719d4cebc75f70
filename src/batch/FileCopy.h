#pragma once

#include <cstdint>
#include <filesystem>

namespace zv::batch {

// Whether `target` may receive a copy of `source`: 0, ERROR_FILE_EXISTS
// (80) when the name is taken and overwrite is off, ERROR_SHARING_VIOLATION
// when the target is the source itself (the same folder, a link), so a
// source is never replaced.
std::uint32_t checkTarget(const std::filesystem::path& source, const std::filesystem::path& target, bool overwrite);

// How a copy failed: the Win32 code, and whether the source could not be
// read (else the target's folder could not be written).
struct CopyFailure {
    std::uint32_t code = 0;
    bool source = false;
    explicit operator bool() const { return code != 0; }
};

// Copies the regular file `source` into a new temporary file of `folder`
// (TemporaryOutput.h), with `temporary` naming the copy. A source that is
// missing or no regular file is a failure of the source. A copy that fails
// half-way removes the file it created.
CopyFailure copyToTemporary(const std::filesystem::path& source, const std::filesystem::path& folder,
                            std::filesystem::path& temporary);

// The temporary a document is signed in. Below `signIntoFrom` bytes it is
// copyToTemporary's whole copy, signed in place. From that size it is made
// empty (the source and the folder checked as for a copy) and `signInto` is
// set: the host writes the copy into it while it hashes the source
// (HostDocument::SignInto), one pass over a large document instead of a
// copy and then the hashing.
CopyFailure prepareSigningCopy(const std::filesystem::path& source, const std::filesystem::path& folder,
                               std::uint64_t signIntoFrom, std::filesystem::path& temporary, bool& signInto);

// Gives a finished temporary its final name: 0, ERROR_FILE_EXISTS when the
// name is taken and overwrite is off, or the code of the failure. The
// temporary is removed whenever it does not become the target.
std::uint32_t placeFile(const std::filesystem::path& temporary, const std::filesystem::path& target, bool overwrite);

// checkTarget, copyToTemporary in the target's folder and placeFile: the
// target is the whole copy or absent, whenever the copy stops.
CopyFailure copyDocument(const std::filesystem::path& source, const std::filesystem::path& target, bool overwrite);

// Removes `target` unless it is `source` itself; answers whether a file was
// removed.
bool removeUnlessSource(const std::filesystem::path& target, const std::filesystem::path& source);

}  // namespace zv::batch
