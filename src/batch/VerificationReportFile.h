#pragma once

#include <filesystem>
#include <string>

namespace zv::batch {

// The machine-readable companion of a verification run's log: beside it,
// the same stem with ".jsonl", one JSON object per line per document:
//
//   {"file": NAME, "verdict": "verified" | "failed", "failure": TEXT | null,
//    "code": N, "signatures": [ ...the host's findings... ]}
//
// NAME is the bare file name as the file system holds it (bytes that are
// not UTF-8 replaced by U+FFFD); TEXT is the log's failure line without
// "[-] "; "signatures" is the host's array, [] when the host gave none or
// something that is not a JSON array. Lines end in "\n" and are written at
// once, so a run that stops keeps the lines of the documents it finished.
class VerificationReportFile {
public:
    VerificationReportFile() = default;
    ~VerificationReportFile();
    VerificationReportFile(const VerificationReportFile&) = delete;
    VerificationReportFile& operator=(const VerificationReportFile&) = delete;

    // Creates the report beside `logPath` (never replacing a file). Raises
    // BatchError(0x80070003) naming the file when it cannot.
    void open(const std::filesystem::path& logPath);
    // Throws BatchLogWriteError when the line cannot be written, like the
    // log. Does nothing when not open.
    void write(const std::string& fileName, bool verified, const std::u16string& failure, std::uint32_t code,
               const std::string& signatures);
    void close();

    const std::filesystem::path& path() const { return path_; }

    // The line write() would write, without its "\n".
    static std::string line(const std::string& fileName, bool verified, const std::u16string& failure,
                            std::uint32_t code, const std::string& signatures);

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace zv::batch
