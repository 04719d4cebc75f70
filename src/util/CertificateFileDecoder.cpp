/*
 * Turns a certificate file's bytes into DER and parses it. read opens and fully reads the file
 * under size checks. decode then sniffs the encoding: UTF-8 or UTF-16 by byte-order mark, UTF-16
 * without one, 8-bit text, or else raw DER. decodeText strips white space and PEM armour, and
 * base64 yields the DER bytes. Each failure, PKI parse errors included, surfaces as a BatchError
 * with a code built through hresultFromWin32.
 */
#include "util/CertificateFileDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "batch/BatchError.h"
#include "pki/PkiError.h"
#include "zvlib/WinError.h"

namespace zv::util {
namespace {

using batch::BatchError;
namespace win = Zarvena::win;

// The C locale's white-space set, tested without consulting any locale.
bool isSpace8(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool startsWith(std::span<const std::uint8_t> content, std::initializer_list<std::uint8_t> prefix) {
    if (content.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (const std::uint8_t b : prefix)
        if (content[i++] != b) return false;
    return true;
}

// UTF-16LE text as 8-bit text: the certificate text is ASCII, and any other
// character is no base64 and skipped later.
std::string narrowFromUtf16Le(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() / 2);
    // Two bytes per unit; a trailing odd byte is ignored here, while the big-endian path throws on
    // it.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned unit = bytes[i] | (unsigned{bytes[i + 1]} << 8);
        // Non-ASCII units become '?', which base64 skips like any other non-alphabet character.
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

std::string narrowFromUtf16Be(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 2 != 0) throw BatchError(win::E_INVALIDARG, "the UTF-16 certificate text has an odd length");
    std::vector<std::uint8_t> swapped(bytes.begin(), bytes.end());
    // Swapping each byte pair turns big-endian units little-endian, so one narrowing routine
    // serves both.
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return narrowFromUtf16Le(swapped);
}

std::vector<std::uint8_t> decodeText(std::string_view text8) {
    std::string text;
    for (const char c : text8)
        if (!isSpace8(static_cast<std::uint8_t>(c))) text += c;
    std::string_view body = text;
    // Text starting with a dash is taken as PEM; otherwise the whole stripped text is base64.
    if (!text.empty() && text[0] == '-') {
        // "-----BEGINCERTIFICATE-----BODY-----ENDCERTIFICATE-----" once the
        // white space is gone: the body lies between the header's closing
        // dashes and the next dash.
        std::size_t i = text.find_first_not_of('-');
        i = i == std::string::npos ? i : text.find('-', i);
        i = i == std::string::npos ? i : text.find_first_not_of('-', i);
        const std::size_t end = i == std::string::npos ? i : text.find('-', i);
        // If any of the three searches runs off the end, end is npos and the text is rejected,
        // e.g. a lone "-----BEGIN" header.
        if (end == std::string::npos) throw BatchError(win::E_FAIL, "the PEM text has no header and body");
        body = std::string_view(text).substr(i, end - i);
    }
    return CertificateFileDecoder::base64(body);
}

std::uint32_t fileError(int err) { return win::hresultFromWin32(win::errnoToWin32(err)); }

}  // namespace

std::vector<std::uint8_t> CertificateFileDecoder::base64(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        // '=' padding and any other non-alphabet character are skipped, so padding and stray
        // characters need no handling of their own.
        if (value < 0) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        // Every fourth symbol completes 24 bits, emitted as three bytes from the top.
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // A final incomplete group: as many whole bytes as its bits fill.
    if (count == 2) {
        out.push_back(static_cast<std::uint8_t>(bits >> 4));
    } else if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return out;
}

std::vector<std::uint8_t> CertificateFileDecoder::decode(std::span<const std::uint8_t> content) {
    if (startsWith(content, {0xEF, 0xBB, 0xBF})) {
        const auto rest = content.subspan(3);
        return decodeText(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    }
    if (startsWith(content, {0xFF, 0xFE})) return decodeText(narrowFromUtf16Le(content.subspan(2)));
    if (startsWith(content, {0xFE, 0xFF})) return decodeText(narrowFromUtf16Be(content.subspan(2)));

    // Without a BOM, the first non-white-space 16-bit unit decides: 'M' or '-' with a zero high
    // byte means UTF-16LE, with a zero low byte UTF-16BE; anything else falls through to the 8-bit
    // test.
    for (std::size_t i = 0; i + 1 < content.size(); i += 2) {
        const std::uint8_t low = content[i], high = content[i + 1];
        if (high == 0 && (low == '\t' || low == '\n' || low == '\r' || low == ' ')) continue;
        if (high == 0 && (low == 'M' || low == '-')) return decodeText(narrowFromUtf16Le(content));
        if (low == 0 && (high == 'M' || high == '-')) return decodeText(narrowFromUtf16Be(content));
        break;
    }
    // 'M' or '-' as the first visible byte marks base64 or PEM text; any other first byte means
    // the content is taken as DER and returned unchanged.
    for (const std::uint8_t b : content) {
        if (isSpace8(b)) continue;
        if (b == 'M' || b == '-')
            return decodeText(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
        break;
    }
    return std::vector<std::uint8_t>(content.begin(), content.end());
}

pki::Certificate CertificateFileDecoder::read(const std::filesystem::path& path) {
    // O_NONBLOCK lets opening a FIFO return without waiting for a writer; O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw BatchError(fileError(errno), "the certificate file cannot be opened");
    // Closes the descriptor on every way out of read, throws included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw BatchError(fileError(errno), "the certificate file cannot be read");
    // Opening a folder read-only can succeed, so it is caught here by its mode.
    if (S_ISDIR(info.st_mode)) throw BatchError(fileError(EISDIR), "the certificate file is a folder");
    // Checked before the buffer is allocated, so the size limit also caps memory.
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kMaxFileSize)
        throw BatchError(win::hresultFromWin32(win::ERROR_FILE_TOO_LARGE), "the certificate file is too large");

    std::vector<std::uint8_t> content(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw BatchError(fileError(errno), "the certificate file cannot be read");
        // End of file before st_size bytes stops the loop, and the check below reports the
        // shortfall.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done != content.size())
        throw BatchError(win::hresultFromWin32(win::ERROR_HANDLE_EOF), "the certificate file was cut short");

    const std::vector<std::uint8_t> der = decode(content);
    try {
        return pki::Certificate::decode(der);
    } catch (const pki::PkiError& e) {
        // PKI failures keep their message; their code is passed through hresultFromWin32.
        throw BatchError(win::hresultFromWin32(e.code()), e.what());
    }
}

}  // namespace zv::util
