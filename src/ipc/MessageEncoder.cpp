#include "ipc/MessageEncoder.h"

#include <string.h>

#include <cstring>
#include <limits>
#include <optional>

namespace zv::ipc {
namespace {

constexpr std::uint32_t kMaxId = 0x7FFFFFFF;

// Byte and text payloads from this size are sent from the caller's memory
// (sendMessage's gathered write) instead of being copied into the message.
constexpr std::size_t kGatherFrom = 16 * 1024;

// A payload left out of the encoded bytes: it belongs at `at`.
struct Gap {
    std::size_t at = 0;
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
};

bool leftOut(const Argument& argument, const std::vector<Gap>* gaps) {
    return gaps != nullptr && (argument.tag == Tag::String || argument.tag == Tag::Bytes) &&
           argument.length >= kGatherFrom;
}

// Words the argument's value takes, or nullopt when it cannot be encoded.
std::optional<std::size_t> valueWords(const Argument& argument) {
    if (!isKnownTag(argument.tag)) return std::nullopt;
    switch (argument.tag) {
        case Tag::String:
        case Tag::Bytes:
        case Tag::WideString: {
            if (argument.data == nullptr && argument.length != 0) return std::nullopt;
            if (argument.length > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
            const std::size_t unitsPerWord = argument.tag == Tag::WideString ? 2 : 4;
            return 1 + (argument.length + unitsPerWord - 1) / unitsPerWord;
        }
        default:
            return 1;
    }
}

// Writes the value at `out`; a payload leftOut is recorded in `gaps` (at
// its place counted from `base`) and only its padding written.
std::uint8_t* writeValue(std::uint8_t* out, const Argument& argument, const std::uint8_t* base,
                         std::vector<Gap>* gaps) {
    switch (argument.tag) {
        case Tag::String:
        case Tag::Bytes: {
            storeWord(out, static_cast<std::uint32_t>(argument.length));
            out += 4;
            if (leftOut(argument, gaps)) {
                gaps->push_back({static_cast<std::size_t>(out - base), static_cast<const std::uint8_t*>(argument.data),
                                 argument.length});
                const std::size_t padding = (argument.length + 3) / 4 * 4 - argument.length;
                std::memset(out, 0, padding);
                return out + padding;
            }
            if (argument.length != 0) std::memcpy(out, argument.data, argument.length);
            const std::size_t padded = (argument.length + 3) / 4 * 4;
            std::memset(out + argument.length, 0, padded - argument.length);
            return out + padded;
        }
        case Tag::WideString: {
            storeWord(out, static_cast<std::uint32_t>(argument.length));
            out += 4;
            const auto* units = static_cast<const char16_t*>(argument.data);
            for (std::size_t i = 0; i < argument.length; ++i) {
                out[2 * i] = static_cast<std::uint8_t>(units[i]);
                out[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
            }
            const std::size_t padded = (argument.length + 1) / 2 * 4;
            std::memset(out + 2 * argument.length, 0, padded - 2 * argument.length);
            return out + padded;
        }
        case Tag::NullString:
        case Tag::NullWideString:
        case Tag::NullBytes:
            storeWord(out, kNullWord);
            return out + 4;
        default:
            storeWord(out, argument.word);
            return out + 4;
    }
}

// encodeMessage; with `gaps`, the large payloads are left out of `out`
// and listed there in order.
IpcStatus encode(std::uint32_t id, std::span<const Argument> arguments, std::vector<std::uint8_t>& out,
                 std::vector<Gap>* gaps) {
    const std::size_t count = arguments.size();
    if (count < kMinArguments || count > kMaxArguments || id > kMaxId) return IpcEncodeFailed;
    std::size_t words = kHeaderWords + count + 2;  // header, tags, tag-list end mark, end mark
    std::size_t leftOutBytes = 0;
    for (const Argument& argument : arguments) {
        const auto needed = valueWords(argument);
        if (!needed) return IpcEncodeFailed;
        // A message no receiver would take must not reach the channel: the
        // peer would drop the whole stream as corrupt.
        if (*needed > kMaxMessageWords || words + *needed > kMaxMessageWords) return IpcEncodeFailed;
        words += *needed;
        if (leftOut(argument, gaps)) leftOutBytes += argument.length;
    }

    out.resize(words * 4 - leftOutBytes);
    std::uint8_t* p = out.data();
    storeWord(p, kStartMark);
    storeWord(p + 4, id);
    storeWord(p + 8, static_cast<std::uint32_t>(count));
    storeWord(p + 12, static_cast<std::uint32_t>(words));
    std::uint8_t* tagSlot = p + 4 * kHeaderWords;
    storeWord(tagSlot + 4 * count, kTagListEndMark);
    std::uint8_t* value = tagSlot + 4 * (count + 1);
    for (const Argument& argument : arguments) {
        storeWord(tagSlot, tagWord(argument.tag));
        tagSlot += 4;
        value = writeValue(value, argument, p, gaps);
    }
    storeWord(value, kEndMark);
    return IpcOk;
}

}  // namespace

IpcStatus encodeMessage(std::uint32_t id, std::span<const Argument> arguments, std::vector<std::uint8_t>& out) {
    return encode(id, arguments, out, nullptr);
}

IpcStatus sendMessage(ByteChannel& channel, std::uint32_t id, std::span<const Argument> arguments) {
    std::vector<std::uint8_t> message;
    std::vector<Gap> gaps;
    const IpcStatus encoded = encode(id, arguments, message, &gaps);
    if (encoded != IpcOk) return encoded;
    bool written = false;
    if (gaps.empty()) {
        written = channel.write(message);
    } else {
        // The encoded bytes around each payload, the payloads in place.
        std::vector<std::span<const std::uint8_t>> parts;
        std::size_t from = 0;
        for (const Gap& gap : gaps) {
            parts.emplace_back(message.data() + from, gap.at - from);
            parts.emplace_back(gap.data, gap.length);
            from = gap.at;
        }
        parts.emplace_back(message.data() + from, message.size() - from);
        written = channel.writeParts(parts);
    }
    ::explicit_bzero(message.data(), message.size());
    return written ? IpcOk : IpcWriteFailed;
}

}  // namespace zv::ipc
