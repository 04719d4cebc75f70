/*
 * Escapes text for use inside a double-quoted script string literal, one byte at a time. Named
 * escapes cover the backslash, both quotes and the three common whitespace controls, and every
 * other control byte becomes a hex escape.
 */
#include "ZarvenaPDF/ScriptLiteral.h"

#include "zvlib/Hex.h"

namespace zv::plugin {

std::string scriptStringBody(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The unsigned copy is needed for the range tests, because a plain char may be signed.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Other bytes below 0x20, and DEL, get two hex digits: 0x01 becomes \x01. Bytes
                // from 0x80 up pass unchanged.
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\x";
                    out += zv::hexDigit(byte >> 4);
                    out += zv::hexDigit(byte);
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace zv::plugin
