#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "util/ConsoleEncoder.h"

namespace zv::util {

// The console program's output and error streams. Everything is written as
// UTF-8; the streams hand it to the terminal in its own encoding
// (ConsoleEncoder), converting whole writes at each flush.
class Console {
public:
    // Over the process's standard output and error.
    static Console standard();
    // Over any two streams (tests), with the given encoder.
    Console(std::ostream& out, std::ostream& err, ConsoleEncoder encoder);
    ~Console();
    Console(Console&&) noexcept;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    std::ostream& out() { return *out_; }
    std::ostream& err() { return *err_; }

private:
    class EncodingBuffer;
    std::unique_ptr<EncodingBuffer> outBuffer_, errBuffer_;
    std::unique_ptr<std::ostream> ownOut_, ownErr_;
    std::ostream* out_;
    std::ostream* err_;
};

}  // namespace zv::util
