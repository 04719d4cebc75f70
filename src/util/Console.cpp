/*
 * Routes the program's UTF-8 output through an encoding stream buffer when the terminal needs a
 * conversion; otherwise out and err point straight at the given streams. Each buffer keeps the
 * bytes written to it until a flush, then passes the complete characters to the encoder and writes
 * the result to its target.
 */
#include "util/Console.h"

#include <iostream>

namespace zv::util {

// Collects UTF-8 bytes and writes them, converted, to the target stream at
// each flush; only complete characters are converted.
class Console::EncodingBuffer : public std::streambuf {
public:
    EncodingBuffer(std::ostream& target, ConsoleEncoder encoder) : target_(target), encoder_(std::move(encoder)) {}
    ~EncodingBuffer() override { sync(); }

protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) pending_ += static_cast<char>(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        // A trailing partial UTF-8 sequence stays in pending_ for the next flush, so a character
        // split between two writes is never converted in halves.
        const std::size_t complete = completeLength();
        target_ << encoder_.encode(std::string_view(pending_).substr(0, complete));
        pending_.erase(0, complete);
        target_.flush();
        return target_ ? 0 : -1;
    }

private:
    // The length of pending_ without an unfinished UTF-8 sequence at its end.
    std::size_t completeLength() const {
        std::size_t i = pending_.size();
        std::size_t back = 0;
        // Steps back over at most four continuation bytes (10xxxxxx). Example: pending_ ends in E2
        // 82, so back is 1; the lead E2 needs 2, so the complete length stops just before E2.
        while (i > 0 && back < 4 && (static_cast<unsigned char>(pending_[i - 1]) & 0xC0) == 0x80) {
            --i;
            ++back;
        }
        if (i == 0) return pending_.size();
        const auto lead = static_cast<unsigned char>(pending_[i - 1]);
        const std::size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        return back < need ? i - 1 : pending_.size();
    }

    std::ostream& target_;
    ConsoleEncoder encoder_;
    std::string pending_;
};

Console Console::standard() { return Console(std::cout, std::cerr, ConsoleEncoder::forUserLocale()); }

Console::Console(std::ostream& out, std::ostream& err, ConsoleEncoder encoder) : out_(&out), err_(&err) {
    if (encoder.passesThrough()) return;
    outBuffer_ = std::make_unique<EncodingBuffer>(out, encoder);
    errBuffer_ = std::make_unique<EncodingBuffer>(err, encoder);
    ownOut_ = std::make_unique<std::ostream>(outBuffer_.get());
    ownErr_ = std::make_unique<std::ostream>(errBuffer_.get());
    // unitbuf flushes the error stream after each output operation, so error messages reach the
    // terminal at once while standard output may still be held.
    ownErr_->setf(std::ios::unitbuf);
    out_ = ownOut_.get();
    err_ = ownErr_.get();
}

Console::~Console() {
    if (ownOut_) ownOut_->flush();
    if (ownErr_) ownErr_->flush();
}

Console::Console(Console&&) noexcept = default;

}  // namespace zv::util
