/*
 * Parses the sandbox's command line for the broker. parseBrokerCommandLine locates the two markers
 * by plain substring search, and readDecimal turns what follows the second one into the host
 * process id. joinCommandLine rebuilds one UTF-16 line from argv, so the parser sees the same
 * shape in both cases.
 */
#include "broker/BrokerCommandLine.h"

#include <limits>
#include <string>

#include "zvlib/TextCodec.h"

namespace zv::broker {
namespace {

// Both markers begin with a blank, so the program path or an argument that only contains the text
// without a blank before it does not match.
constexpr std::u16string_view kChannelMarker = u" --ipc=";
constexpr std::u16string_view kProcessMarker = u" --proc=";

// Reads like the C library's decimal conversion: blanks, an optional sign,
// digits; a value out of range is clamped.
std::int32_t readDecimal(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::int64_t value = 0;
    // kLimit is one above INT32_MAX so that INT32_MIN can be reached; clamping inside the loop
    // keeps value from overflowing on a long run of digits.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(value * 10 + (text[i] - u'0'), kLimit);
    // For example, -99999999999 clamps to 2147483648 and negates to INT32_MIN, while +99999999999
    // ends as INT32_MAX.
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::optional<BrokerCommandLine> parseBrokerCommandLine(std::u16string_view commandLine) {
    const std::size_t channelMarker = commandLine.find(kChannelMarker);
    if (channelMarker == std::u16string_view::npos) return std::nullopt;
    const std::size_t channelStart = channelMarker + kChannelMarker.size();
    // The search starts at the channel, so a --proc= that comes before --ipc= is ignored.
    const std::size_t processMarker = commandLine.find(kProcessMarker, channelStart);
    if (processMarker == std::u16string_view::npos) return std::nullopt;

    BrokerCommandLine parsed;
    parsed.channel = std::u16string(commandLine.substr(channelStart, processMarker - channelStart));
    parsed.hostProcessId = readDecimal(commandLine.substr(processMarker + kProcessMarker.size()));
    return parsed;
}

std::u16string joinCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i != 0) line += ' ';
        line += argv[i];
    }
    return Zarvena::text::utf8ToUtf16(line);
}

}  // namespace zv::broker
