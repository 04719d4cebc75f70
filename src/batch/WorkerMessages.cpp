/*
 * Serializes tasks and outcomes into flat byte strings and frames them over a stream socket.
 * Writer appends fields in order: host-order 32-bit numbers, flags stored as the numbers 0 or 1,
 * and texts as an element count followed by their raw code units. Reader walks the same layout
 * with a cursor and fails on any short or out-of-range field instead of reading past the end. Each
 * encoder and its decoder must list the fields in the same order, and decoding demands that the
 * message be used up exactly.
 */
#include "batch/WorkerMessages.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zv::batch {
namespace {

// Collects one message in out_; take() hands the bytes over by move.
class Writer {
public:
    void number(std::uint32_t value) { bytes(&value, sizeof value); }
    void flag(bool value) { number(value ? 1 : 0); }
    void text(const std::string& value) {
        number(static_cast<std::uint32_t>(value.size()));
        bytes(value.data(), value.size());
    }
    void text(const std::u16string& value) {
        number(static_cast<std::uint32_t>(value.size()));
        bytes(value.data(), value.size() * sizeof(char16_t));
    }
    std::string take() { return std::move(out_); }

private:
    void bytes(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }
    std::string out_;
};

class Reader {
public:
    explicit Reader(const std::string& in) : in_(in) {}
    bool number(std::uint32_t& value) { return bytes(&value, sizeof value); }
    bool flag(bool& value) {
        std::uint32_t n = 0;
        if (!number(n) || n > 1) return false;
        value = n == 1;
        return true;
    }
    bool text(std::string& value) {
        std::uint32_t size = 0;
        // The size is compared with the bytes left rather than adding it to at_, so a huge
        // declared size cannot wrap; with 3 bytes left, a size of 10 fails.
        if (!number(size) || size > in_.size() - at_) return false;
        value.assign(in_, at_, size);
        at_ += size;
        return true;
    }
    bool text(std::u16string& value) {
        std::uint32_t size = 0;
        // The limit counts code units: with 5 bytes left at most 2 char16_t fit, so a size of 3
        // fails before resize allocates anything.
        if (!number(size) || size > (in_.size() - at_) / sizeof(char16_t)) return false;
        value.resize(size);
        return bytes(value.data(), size * sizeof(char16_t));
    }
    bool done() const { return at_ == in_.size(); }

private:
    bool bytes(void* data, std::size_t size) {
        if (size > in_.size() - at_) return false;
        // Skipping memcpy for zero keeps an empty text's data pointer out of the call.
        if (size != 0) std::memcpy(data, in_.data() + at_, size);
        at_ += size;
        return true;
    }
    const std::string& in_;
    std::size_t at_ = 0;
};

}  // namespace

std::string encodeTask(const DocumentTask& task) {
    Writer w;
    w.text(task.document.string());
    w.text(task.signedCopy.string());
    return w.take();
}

std::optional<DocumentTask> decodeTask(const std::string& message) {
    Reader r(message);
    std::string document, signedCopy;
    // Bytes left over after the second path make the whole task invalid.
    if (!r.text(document) || !r.text(signedCopy) || !r.done()) return std::nullopt;
    return DocumentTask{document, signedCopy};
}

std::string encodeOutcome(const DocumentOutcome& outcome) {
    Writer w;
    w.flag(outcome.succeeded);
    w.text(outcome.failureText);
    w.number(outcome.code);
    w.flag(outcome.stopsRun);
    w.text(outcome.verificationReport);
    return w.take();
}

std::optional<DocumentOutcome> decodeOutcome(const std::string& message) {
    Reader r(message);
    DocumentOutcome o;
    if (!r.flag(o.succeeded) || !r.text(o.failureText) || !r.number(o.code) || !r.flag(o.stopsRun) ||
        !r.text(o.verificationReport) || !r.done())
        return std::nullopt;
    // A success carries no failure.
    if (o.succeeded && (o.code != 0 || o.stopsRun || !o.failureText.empty())) return std::nullopt;
    return o;
}

bool writeMessage(int fd, const std::string& message) {
    if (message.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    const auto size = static_cast<std::uint32_t>(message.size());
    // The prefix is the size's own bytes in host order, which is how readMessage reads it back.
    std::string frame(reinterpret_cast<const char*>(&size), sizeof size);
    frame += message;
    std::size_t done = 0;
    while (done < frame.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return here instead of a SIGPIPE; a
        // partial send loops on the rest of the frame.
        const ssize_t n = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

bool readAll(int fd, char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 is the end of the stream, so a peer that closes mid-message fails the read
        // instead of looping.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::string> readMessage(int fd, std::size_t limit) {
    std::uint32_t size = 0;
    // The length is checked against limit before the buffer is allocated, so a bogus prefix cannot
    // make it reserve up to 4 GiB.
    if (!readAll(fd, reinterpret_cast<char*>(&size), sizeof size) || size > limit) return std::nullopt;
    std::string message(size, '\0');
    if (!readAll(fd, message.data(), size)) return std::nullopt;
    return message;
}

}  // namespace zv::batch
