#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "ipc/Message.h"
#include "ipc/WireFormat.h"

namespace zv::ipc {

enum class DecodeStep { NeedMore, Complete, Corrupt };

// The incremental decoder both sides share: a byte buffer that reads append
// to, and the states Header, Tags, Values, End. A message is decoded only
// once all of it is buffered; its bytes then leave the buffer and whatever
// follows stays as the start of the next one.
//
// Memory follows the stated length only after it has been checked (at most
// 32 MiB): the buffer holds the message plus one read, and values are
// allocated only for counts that fit the message.
class MessageDecoder {
public:
    MessageDecoder() = default;
    MessageDecoder(const MessageDecoder&) = delete;
    MessageDecoder& operator=(const MessageDecoder&) = delete;
    ~MessageDecoder();

    // Room for the next read, right after the buffered bytes, at least
    // `bytes` long.
    std::span<std::uint8_t> appendSpace(std::size_t bytes);
    // The first `bytes` of the append space now hold data.
    void appended(std::size_t bytes);
    // Bytes buffered and not yet consumed by a complete message.
    std::size_t buffered() const { return end_ - begin_; }

    // Runs the states from where the last call stopped. On Complete,
    // `message` holds the decoded message.
    DecodeStep decode(Message& message);

    // Drops every buffered byte and starts again at Header.
    void reset();

private:
    enum class State { Header, Tags, Values, End };

    DecodeStep decodeHeader();
    DecodeStep decodeTags();
    DecodeStep decodeValues();
    void reserve(std::size_t bytes);
    void compact();
    const std::uint8_t* at(std::size_t offset) const { return data_.get() + begin_ + offset; }

    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;  // start of the message being decoded
    std::size_t end_ = 0;    // end of the buffered bytes

    State state_ = State::Header;
    std::uint32_t count_ = 0;     // N
    std::uint32_t length_ = 0;    // L, in words
    std::uint32_t expected_ = 0;  // words of the message not yet read
    std::array<std::uint32_t, kMaxArguments> tags_{};
    Message message_;
};

}  // namespace zv::ipc
