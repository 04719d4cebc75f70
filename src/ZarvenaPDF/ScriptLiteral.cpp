#include "ZarvenaPDF/ScriptLiteral.h"

#include <cstdio>

namespace zv::plugin {

std::string scriptStringBody(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace zv::plugin
