/*
 * Decodes framed messages from a byte stream a piece at a time. The caller asks appendSpace for
 * room, reads into it, reports the count with appended, and then calls decode until it needs more.
 * decode steps through Header, Tags, Values and End, and each stage waits until enough bytes are
 * buffered. Unconsumed bytes sit between begin_ and end_ of one growable buffer, and the bytes of
 * every consumed message are wiped with explicit_bzero.
 */
#include "ipc/MessageDecoder.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace zv::ipc {
namespace {

constexpr std::size_t kHeaderBytes = 4 * kHeaderWords;
constexpr std::size_t kMinCapacity = 2 * kReadChunk;

}  // namespace

MessageDecoder::~MessageDecoder() {
    if (data_) ::explicit_bzero(data_.get(), capacity_);
}

// Drops any partial message and buffered bytes, wiping them first.
void MessageDecoder::reset() {
    if (data_) ::explicit_bzero(data_.get(), end_);
    begin_ = end_ = 0;
    state_ = State::Header;
    message_ = Message{};
}

// Moves the unconsumed bytes to offset 0 and wipes the stale bytes from the new end up to the old
// one.
void MessageDecoder::compact() {
    if (begin_ == 0) return;
    const std::size_t size = end_ - begin_;
    std::memmove(data_.get(), data_.get() + begin_, size);
    ::explicit_bzero(data_.get() + size, end_ - size);
    begin_ = 0;
    end_ = size;
}

// Makes room for `bytes` from the start of the current message.
void MessageDecoder::reserve(std::size_t bytes) {
    compact();
    if (capacity_ >= bytes) return;
    // Grows to at least kMinCapacity so that small requests do not reallocate for each message;
    // the old buffer is wiped before it is freed.
    const std::size_t capacity = std::max(bytes, kMinCapacity);
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (end_ != 0) std::memcpy(grown.get(), data_.get(), end_);
    if (data_) ::explicit_bzero(data_.get(), capacity_);
    data_ = std::move(grown);
    capacity_ = capacity;
}

std::span<std::uint8_t> MessageDecoder::appendSpace(std::size_t bytes) {
    // Returns all free space after end_, which may be more than asked; compacting is tried before
    // growing.
    if (capacity_ - end_ < bytes) {
        compact();
        if (capacity_ - end_ < bytes) reserve(end_ + bytes);
    }
    return {data_.get() + end_, capacity_ - end_};
}

// The count is clamped to the capacity, so a read that reports more than the space it was given
// cannot move end_ past the buffer.
void MessageDecoder::appended(std::size_t bytes) { end_ = std::min(end_ + bytes, capacity_); }

DecodeStep MessageDecoder::decodeHeader() {
    // The header is four words: the start mark, the message id with its top bit clear, the
    // argument count and the total length in words.
    if (buffered() < kHeaderBytes) return DecodeStep::NeedMore;
    if (loadWord(at(0)) != kStartMark) return DecodeStep::Corrupt;
    const std::uint32_t id = loadWord(at(4));
    if (static_cast<std::int32_t>(id) < 0) return DecodeStep::Corrupt;
    count_ = loadWord(at(8));
    if (count_ < kMinArguments || count_ > kMaxArguments) return DecodeStep::Corrupt;
    length_ = loadWord(at(12));
    if (length_ < kMinMessageWords || length_ > kMaxMessageWords) return DecodeStep::Corrupt;
    // Tags would find fewer words left than arguments (L - 4 - (N + 1) < N);
    // saying so now keeps the receiver from waiting for bytes that belong to
    // no message.
    if (length_ < 2 * count_ + 5) return DecodeStep::Corrupt;
    message_ = Message{};
    message_.id = id;
    // expected_ counts the words after the header; decodeTags later subtracts the tag words and
    // their end mark.
    expected_ = length_ - kHeaderWords;
    // The length is checked: the buffer may now hold the whole message and
    // the read that follows it.
    reserve(std::size_t{length_} * 4 + kReadChunk);
    state_ = State::Tags;
    return DecodeStep::Complete;
}

DecodeStep MessageDecoder::decodeTags() {
    // Needs the header, one tag word per argument and the end mark of the tag list, for example 16
    // + 12 + 4 = 32 bytes for three arguments.
    if (buffered() < kHeaderBytes + 4 * std::size_t{count_} + 4) return DecodeStep::NeedMore;
    for (std::uint32_t i = 0; i < count_; ++i) tags_[i] = loadWord(at(kHeaderBytes + 4 * i));
    if (loadWord(at(kHeaderBytes + 4 * count_)) != kTagListEndMark) return DecodeStep::Corrupt;
    expected_ -= count_ + 1;
    if (expected_ < count_) return DecodeStep::Corrupt;
    state_ = State::Values;
    return DecodeStep::Complete;
}

DecodeStep MessageDecoder::decodeValues() {
    // No value is decoded until the whole message, end mark included, is buffered, so p never runs
    // past the data.
    if (buffered() < std::size_t{length_} * 4) return DecodeStep::NeedMore;
    const std::uint8_t* p = at(kHeaderBytes + 4 * (std::size_t{count_} + 1));
    std::size_t remaining = expected_ - 1;  // value words; the last word is the end mark
    const std::size_t valueWords = remaining;
    const std::uint32_t firstWord = loadWord(p);

    auto& values = message_.values;
    values.reserve(count_);
    for (std::uint32_t i = 0; i < count_; ++i) {
        const std::uint32_t tagWordValue = tags_[i];
        if (remaining == 0) return DecodeStep::Corrupt;
        const std::uint32_t word = loadWord(p);
        p += 4;
        --remaining;
        // Without a length flag the tag is a fixed kind from 1 to 10 held in one word; Char keeps
        // only the low 8 bits and WideChar the low 16.
        if ((tagWordValue & (kNarrowFlag | kWideFlag)) == 0) {
            if (tagWordValue < 1 || tagWordValue > 10) return DecodeStep::Corrupt;
            Value value;
            value.tag = static_cast<Tag>(tagWordValue);
            value.word = word;
            if (value.tag == Tag::Char) value.word &= 0xFF;
            if (value.tag == Tag::WideChar) value.word &= 0xFFFF;
            values.push_back(std::move(value));
            continue;
        }
        const bool narrow = (tagWordValue & kNarrowFlag) != 0;
        const std::uint32_t number = tagWordValue & ~(narrow ? kNarrowFlag : kWideFlag);
        // The count is checked against the words left before anything is
        // allocated for it.
        const std::uint64_t units = word;
        // For flagged kinds the word is a unit count, and the data follow padded to whole words: 5
        // bytes take 2 words and 3 UTF-16 units take 2 words. The 64-bit sum keeps units + 3 from
        // wrapping.
        const std::uint64_t words = narrow ? (units + 3) / 4 : (units + 1) / 2;
        if (words > remaining) return DecodeStep::Corrupt;
        if (narrow && (number == 22 || number == 24)) {
            Value value;
            value.tag = static_cast<Tag>(number);
            value.bytes.assign(p, p + units);
            values.push_back(std::move(value));
        } else if (!narrow && number == 23) {
            Value value;
            value.tag = Tag::WideString;
            value.text.resize(units);
            // Each UTF-16 unit is read as two bytes in little-endian order.
            for (std::size_t u = 0; u < units; ++u) value.text[u] = static_cast<char16_t>(p[2 * u] | p[2 * u + 1] << 8);
            values.push_back(std::move(value));
        }
        // Any other number under a flag is skipped and yields no value.
        p += 4 * words;
        remaining -= words;
    }
    // The values must end exactly where the stated length puts the end mark.
    if (remaining != 0) return DecodeStep::Corrupt;
    // The ignored form requires id 1, one argument and exactly one value word, equal to 0; such a
    // message is still completed and returned.
    message_.ignored = message_.id == 1 && count_ == 1 && valueWords == 1 && firstWord == 0;
    state_ = State::End;
    return DecodeStep::Complete;
}

DecodeStep MessageDecoder::decode(Message& message) {
    for (;;) {
        DecodeStep step = DecodeStep::Complete;
        switch (state_) {
            case State::Header:
                step = decodeHeader();
                break;
            case State::Tags:
                step = decodeTags();
                break;
            case State::Values:
                step = decodeValues();
                break;
            case State::End: {
                const std::size_t bytes = std::size_t{length_} * 4;
                // The last word of the stated length must be the end mark. Once the message is
                // handed out, its bytes are wiped and begin_ moves past them; both offsets go back
                // to 0 when nothing else is buffered.
                if (loadWord(at(bytes - 4)) != kEndMark) return DecodeStep::Corrupt;
                message = std::move(message_);
                message_ = Message{};
                ::explicit_bzero(data_.get() + begin_, bytes);
                begin_ += bytes;
                if (begin_ == end_) begin_ = end_ = 0;
                state_ = State::Header;
                return DecodeStep::Complete;
            }
        }
        if (step != DecodeStep::Complete) return step;
    }
}

}  // namespace zv::ipc
