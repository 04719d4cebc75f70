/*
 * Loads a tab-separated certificate index into a list of entries keyed by a normalized hex serial,
 * and answers lookups by serial and by revocation-reason name. parse checks each non-blank line
 * and throws runtime_error naming the offending line. find normalizes the requested serial the
 * same way, so leading zeros and letter case do not affect a match.
 */
#include "services/CaIndex.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zv::testsvc {
namespace {

// Splits on every separator and keeps empty fields. Text without a separator yields one field, so
// the result is never empty; for example "a,,b" gives a, an empty field, and b.
std::vector<std::string_view> split(std::string_view line, char sep) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = line.find(sep);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos) return fields;
        line.remove_prefix(at + 1);
    }
}

}  // namespace

// Upper-cases the text and drops leading zeros, so "00ab" becomes "AB". An input that is all zeros
// or empty becomes "0".
std::string CaIndex::normalizeSerial(std::string_view hex) {
    std::string out;
    for (char c : hex) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? "0" : out.substr(first);
}

CaIndex CaIndex::parse(std::string_view text) {
    CaIndex index;
    std::size_t lineNo = 0;
    for (std::string_view line : split(text, '\n')) {
        // The count rises before blank lines are skipped, so error messages give the line number
        // as it stands in the file.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const auto fields = split(line, '\t');
        const auto bad = [&](const char* why) {
            return std::runtime_error("index.txt line " + std::to_string(lineNo) + ": " + why);
        };
        if (fields.size() != 6) throw bad("expected 6 tab-separated fields");
        // The status must be a single V, R or E.
        if (fields[0].size() != 1 || std::string_view("VRE").find(fields[0][0]) == std::string_view::npos)
            throw bad("unknown status");
        const std::string_view serial = fields[3];
        if (serial.empty() || !std::all_of(serial.begin(), serial.end(),
                                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
            throw bad("malformed serial");
        Entry e;
        e.status = fields[0][0];
        e.serial = normalizeSerial(serial);
        if (e.status == 'R') {
            // The third field holds the revocation time and, after a comma, an optional reason.
            // split always returns at least one part, so parts[0] exists.
            const auto parts = split(fields[2], ',');
            e.revocationTime = std::string(parts[0]);
            if (parts.size() > 1) e.reason = std::string(parts[1]);
            if (e.revocationTime.empty()) throw bad("revoked without a revocation time");
        }
        index.entries_.push_back(std::move(e));
    }
    return index;
}

std::optional<CaIndex::Entry> CaIndex::find(std::string_view serialHex) const {
    const std::string wanted = normalizeSerial(serialHex);
    // A linear scan. If serials repeat, the first entry wins, and it is returned as a copy.
    for (const Entry& e : entries_)
        if (e.serial == wanted) return e;
    return std::nullopt;
}

int CaIndex::reasonCode(std::string_view reason) {
    if (reason.empty()) return -1;
    // The names of "openssl ca -crl_reason"; the *Time and holdInstruction
    // forms are how it records compromise times and holds.
    static constexpr std::pair<std::string_view, int> kReasons[] = {
        {"unspecified", 0},     {"keyCompromise", 1},      {"keyTime", 1},       {"CACompromise", 2},
        {"CAkeyTime", 2},       {"affiliationChanged", 3}, {"superseded", 4},    {"cessationOfOperation", 5},
        {"certificateHold", 6}, {"holdInstruction", 6},    {"removeFromCRL", 8},
    };
    for (const auto& [name, code] : kReasons)
        if (name == reason) return code;
    // An empty reason gives -1, while an unrecognized name gives 0, the same code as unspecified.
    return 0;
}

}  // namespace zv::testsvc
