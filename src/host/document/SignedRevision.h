#pragma once

#include <qpdf/QPDF.hh>

#include <cstdint>
#include <filesystem>
#include <string>

namespace zv::host {

// The document as it stood when a signature's byte range ended: qpdf over
// the file's first `end` bytes, without recovery, so those bytes must be a
// complete revision. Small revisions are read into memory (as PdfDocument
// does); large ones are read on demand.
class SignedRevision {
public:
    // Throws (qpdf's or our own exceptions) when the bytes are not a
    // readable PDF ending in a cross-reference section and trailer.
    SignedRevision(const std::filesystem::path& path, std::uint64_t end);
    SignedRevision(const SignedRevision&) = delete;
    SignedRevision& operator=(const SignedRevision&) = delete;

    QPDF& qpdf() { return qpdf_; }

private:
    // Declared before qpdf_, which reads it until it goes.
    std::string memory_;
    QPDF qpdf_;
};

}  // namespace zv::host
