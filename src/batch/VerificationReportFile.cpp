/*
 * Writes the JSON-lines report of a verification run. open() derives the report's path from the
 * log's path and creates the file, each write() builds one document's object with the static
 * line() and appends it with "\n", and close() (also run by the destructor) gives up the
 * descriptor. write() does nothing until an open() has succeeded.
 */
#include "batch/VerificationReportFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "batch/BatchError.h"
#include "batch/BatchLog.h"
#include "zvlib/FdIo.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::batch {
namespace {

using nlohmann::json;

// The host's findings as an array; anything else (nothing, a broken text,
// another kind of value) is no finding at all.
json signaturesOf(const std::string& text) {
    // With exceptions off, broken text yields a discarded value instead of throwing; that and any
    // non-array value both end as an empty array.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return json::array();
    return parsed;
}

}  // namespace

VerificationReportFile::~VerificationReportFile() { close(); }

void VerificationReportFile::open(const std::filesystem::path& logPath) {
    // Reopening closes the earlier descriptor first; if the new create then fails, the object
    // stays closed.
    close();
    std::filesystem::path path = logPath;
    // For example, run.log becomes run.jsonl, and a path with no extension simply gains .jsonl.
    path.replace_extension(".jsonl");
    // O_EXCL makes an existing file a failure instead of truncating it, and O_NOFOLLOW refuses a
    // symbolic link as the last component.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        throw BatchError(Zarvena::win::hresultFromWin32(Zarvena::win::ERROR_PATH_NOT_FOUND),
                         "the verification report cannot be created",
                         path.string() + " (" + std::strerror(errno) + ")");
    fd_ = fd;
    path_ = std::move(path);
}

std::string VerificationReportFile::line(const std::string& fileName, bool verified, const std::u16string& failure,
                                         std::uint32_t code, const std::string& signatures) {
    json entry = json::object();
    entry["file"] = fileName;
    entry["verdict"] = verified ? "verified" : "failed";
    // A verified document always gets null here, whatever failure text was passed.
    entry["failure"] = verified ? json(nullptr) : json(Zarvena::text::utf16ToUtf8(failure));
    entry["code"] = code;
    entry["signatures"] = signaturesOf(signatures);
    // A file name need not be UTF-8; the report stays valid JSON.
    return entry.dump(-1, ' ', false, json::error_handler_t::replace);
}

void VerificationReportFile::write(const std::string& fileName, bool verified, const std::u16string& failure,
                                   std::uint32_t code, const std::string& signatures) {
    if (fd_ < 0) return;
    const std::string bytes = line(fileName, verified, failure, code, signatures) + "\n";
    if (const int error = Zarvena::writeAll(fd_, bytes)) throw BatchLogWriteError{error};
}

void VerificationReportFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace zv::batch
