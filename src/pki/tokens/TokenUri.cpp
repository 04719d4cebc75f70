/*
 * Parses and prints RFC 7512 "pkcs11:" links for TokenUri. parse splits the text after the scheme
 * at the first '?' into a ';'-separated path and an '&'-separated query. It hands each name=value
 * pair, with the value %-decoded, to a visitor that keeps the attributes it knows, and then checks
 * the required ones. format runs the other way, %-encoding each value so that no separator inside
 * a value can split it when parsed again. Every malformed link ends in KeyError(BadKeyLink)
 * through bad.
 */
#include "pki/tokens/TokenUri.h"

#include "pki/keys/KeyError.h"

namespace zv::pki {
namespace {

constexpr std::string_view scheme = "pkcs11:";

[[noreturn]] void bad(const std::string& what) { throw KeyError(KeyFailure::BadKeyLink, what); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // An escape needs two characters after '%': for "%4" (size 2, i 0) i + 2 is 2, not below
        // the size, so it is refused; "%41" gives the byte 0x41 and i skips both digits.
        if (i + 2 >= text.size()) bad("the token link has a broken %-escape");
        const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) bad("the token link has a broken %-escape");
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

// RFC 3986 unreserved characters and the few RFC 7512 allows in values.
bool plain(char c, bool allEscaped) {
    // With allEscaped every byte is escaped; otherwise ';', '?', '&', '=', '%', '/' and space are
    // never plain, so an encoded value cannot hold a separator that parse would split at.
    if (allEscaped) return false;
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == ':' || c == '[' || c == ']' || c == '@' || c == '!' || c == '$' || c == '\'' ||
           c == '(' || c == ')' || c == '*' || c == '+' || c == ',';
}

std::string encode(std::string_view value, bool allEscaped = false, bool inQuery = false) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : value) {
        // In the query a '/' stays as it is, so a module path keeps readable; every other byte
        // that is not plain becomes '%' and two lower-case hex digits, e.g. 0xAB gives "%ab".
        if (plain(c, allEscaped) || (inQuery && c == '/')) {
            out.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

// Empty items (as between ";;") are skipped, and a repeated name is visited again, so in parse the
// last value wins; names are compared undecoded, only values go through decode.
template <class Visit>
void eachAttribute(std::string_view list, char separator, Visit visit) {
    while (!list.empty()) {
        const std::size_t end = list.find(separator);
        const std::string_view item = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) bad("the token link has an attribute without a value");
        visit(item.substr(0, eq), decode(item.substr(eq + 1)));
    }
}

}  // namespace

bool TokenUri::isTokenLink(std::string_view link) { return link.substr(0, scheme.size()) == scheme; }

TokenUri TokenUri::parse(std::string_view link) {
    if (!isTokenLink(link)) bad("the key link is not a pkcs11: link");
    if (link.find_first_of("\r\n") != std::string_view::npos) bad("the token link must not contain line breaks");
    std::string_view rest = link.substr(scheme.size());
    const std::size_t question = rest.find('?');
    const std::string_view path = rest.substr(0, question);
    const std::string_view query = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
    TokenUri uri;
    // Path attributes the key layer does not use, such as type or manufacturer, fall through every
    // branch and are dropped.
    eachAttribute(path, ';', [&](std::string_view name, std::string value) {
        if (name == "token")
            uri.token = std::move(value);
        else if (name == "serial")
            uri.serial = std::move(value);
        else if (name == "id")
            uri.id = std::move(value);
        else if (name == "object")
            uri.object = std::move(value);
    });
    eachAttribute(query, '&', [&](std::string_view name, std::string value) {
        if (name == "module-path")
            uri.modulePath = std::move(value);
        else if (name == "module-name")
            uri.moduleName = std::move(value);
    });
    // Only id and one of token or serial are required; module-path and module-name may both be
    // absent.
    if (uri.id.empty()) bad("the token link names no key id");
    if (uri.token.empty() && uri.serial.empty()) bad("the token link names no token label or serial number");
    if (!uri.modulePath.empty() && uri.modulePath.front() != '/')
        bad("the token link's module-path is not an absolute path");
    return uri;
}

std::string TokenUri::format() const {
    std::string link(scheme);
    auto add = [&](const char* name, const std::string& value, bool allEscaped = false) {
        if (value.empty()) return;
        if (link.size() > scheme.size()) link += ';';
        link += name;
        link += '=';
        link += encode(value, allEscaped);
    };
    add("token", token);
    add("serial", serial);
    add("object", object);
    // The id is raw CKA_ID bytes, so every byte is escaped: the bytes 0x01 0x02 become "%01%02".
    add("id", id, true);
    link += ";type=private";
    char separator = '?';
    // The first query attribute present gets '?', each later one '&'; with neither set no query
    // part is written.
    for (const auto& [name, value] : {std::pair{"module-path", &modulePath}, std::pair{"module-name", &moduleName}}) {
        if (value->empty()) continue;
        link += separator;
        link += name;
        link += '=';
        link += encode(*value, false, true);
        separator = '&';
    }
    return link;
}

}  // namespace zv::pki
