#pragma once

#include <filesystem>
#include <string>

namespace zv::batch {

// Thrown when a log line cannot be written (a full disk, an I/O error).
// Deliberately not a std::exception: it is no failure of one document, it
// ends the batch, and the front ends report it as an unknown failure.
struct BatchLogWriteError {
    int error = 0;  // errno
};

// The batch report: one UTF-8 file of lines ending in "\r\n", no header, no
// byte-order mark. Each batch creates a new file named after the local time
// of its start, "%Y-%m-%d %H-%M-%S.log"; when a batch started in the same
// second already has that name, " (2)", " (3)", ... goes before ".log". An
// existing file is never replaced or truncated.
class BatchLog {
public:
    BatchLog() = default;
    ~BatchLog();
    BatchLog(const BatchLog&) = delete;
    BatchLog& operator=(const BatchLog&) = delete;

    // Opens a new log in `folder` (empty: defaultFolder()), creating the
    // folder and its parents (the default one private, 0700, and refused
    // when it is a symbolic link, another user's or writable by others).
    // Raises BatchError(0x80070003), its subject naming the folder and the
    // cause, when the folder or the file cannot be created or used.
    void open(const std::u16string& folder);
    // Appends text + "\r\n" in UTF-8, at once (no buffering of our own).
    // Throws BatchLogWriteError. Does nothing on a closed log.
    void writeLine(const std::u16string& text);
    // Closes the file; a closed log is not written again.
    void close();

    bool isOpen() const { return fd_ >= 0; }
    // The absolute path of the file.
    const std::u16string& fullPath() const { return fullPath_; }

    // Per user: $XDG_STATE_HOME/zarvena/logs (an absolute XDG_STATE_HOME),
    // else ~/.local/state/zarvena/logs.
    static std::filesystem::path defaultFolder();

private:
    int fd_ = -1;
    std::u16string fullPath_;
};

}  // namespace zv::batch
