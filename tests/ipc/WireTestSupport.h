#pragma once

// Helpers of the wire tests: messages as word lists, and a channel that
// plays back scripted reads and records writes.

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "ipc/ByteChannel.h"
#include "ipc/WireFormat.h"

namespace wiretest {

using Words = std::vector<std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const Words& words) {
    Bytes bytes(words.size() * 4);
    for (std::size_t i = 0; i < words.size(); ++i) zv::ipc::storeWord(bytes.data() + 4 * i, words[i]);
    return bytes;
}

inline Words wordsOf(std::span<const std::uint8_t> bytes) {
    Words words(bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = zv::ipc::loadWord(bytes.data() + 4 * i);
    return words;
}

// Plays back one scripted chunk per read (a read larger than the buffer is
// split), then reports the channel closed.
class ScriptedChannel final : public zv::ipc::ByteChannel {
public:
    explicit ScriptedChannel(std::vector<Bytes> chunks = {}) : chunks_(chunks.begin(), chunks.end()) {}

    void add(Bytes chunk) { chunks_.push_back(std::move(chunk)); }

    std::size_t read(std::span<std::uint8_t> buffer) override {
        ++reads_;
        if (chunks_.empty()) return 0;
        const Bytes& chunk = chunks_.front();
        const std::size_t n = std::min(buffer.size(), chunk.size() - offset_);
        std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>(offset_), n, buffer.begin());
        offset_ += n;
        if (offset_ == chunk.size()) {
            chunks_.pop_front();
            offset_ = 0;
        }
        return n;
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        written_.emplace_back(bytes.begin(), bytes.end());
        return writable_;
    }

    int reads() const { return reads_; }
    const std::vector<Bytes>& written() const { return written_; }
    void failWrites() { writable_ = false; }

private:
    std::deque<Bytes> chunks_;
    std::size_t offset_ = 0;  // bytes of the front chunk already read
    std::vector<Bytes> written_;
    int reads_ = 0;
    bool writable_ = true;
};

// Names parameterised tests after their case's `name`.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& testInfo) const {
        return testInfo.param.name;
    }
};

}  // namespace wiretest
