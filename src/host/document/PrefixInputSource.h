#pragma once

#include <qpdf/InputSource.hh>

#include <cstdint>
#include <filesystem>
#include <string>

#include "zvlib/UniqueFd.h"

namespace zv::host {

// The first `length` bytes of a file as qpdf input: what a revision of the
// document looked like before later updates were appended, read on demand
// (pread) instead of copied. Seeking relative to the end counts from
// `length`, so qpdf finds that revision's startxref.
class PrefixInputSource : public InputSource {
public:
    // Throws HostError when the file cannot be opened.
    PrefixInputSource(const std::filesystem::path& path, std::uint64_t length);

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return name_; }
    qpdf_offset_t tell() override { return position_; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { position_ = 0; }
    size_t read(char* out, size_t length) override;
    void unreadCh(char ch) override;

private:
    Zarvena::UniqueFd fd_;
    std::string name_;
    qpdf_offset_t length_;
    qpdf_offset_t position_ = 0;
};

}  // namespace zv::host
