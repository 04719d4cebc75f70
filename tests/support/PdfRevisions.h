#pragma once

// Appends incremental updates to an existing PDF, as another program editing
// a signed document would: the new or redefined objects, a classic
// cross-reference section for them and a trailer whose /Prev points at the
// file's last section. Works on the bytes only (the file may end in a table
// or a cross-reference stream), so tests can also build damaged or hostile
// updates through the overrides.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// What the file's last revision says about itself.
struct RevisionTail {
    std::size_t xref = 0;  // the offset after the last startxref
    int size = 0;          // the trailer's /Size
    std::string root;      // the trailer's /Root, "N G R"
    std::string info;      // the trailer's /Info, "N G R", or empty
};

inline RevisionTail lastRevision(const std::string& pdf) {
    const std::size_t at = pdf.rfind("startxref");
    if (at == std::string::npos) throw std::runtime_error("no startxref");
    RevisionTail tail;
    tail.xref = std::stoul(pdf.substr(at + 9, 32));
    if (tail.xref >= at) throw std::runtime_error("startxref points past itself");
    // A table's trailer follows the keyword; a stream's dictionary comes
    // before its data.
    std::size_t begin = tail.xref, end = at;
    if (pdf.compare(tail.xref, 4, "xref") == 0) {
        begin = pdf.find("trailer", tail.xref);
        if (begin == std::string::npos || begin > at) throw std::runtime_error("no trailer");
    } else {
        end = std::min(at, pdf.find("stream", tail.xref));
    }
    const std::string dict = pdf.substr(begin, end - begin);
    std::smatch m;
    if (!std::regex_search(dict, m, std::regex(R"(/Size\s+(\d+))"))) throw std::runtime_error("trailer without /Size");
    tail.size = std::stoi(m[1]);
    if (!std::regex_search(dict, m, std::regex(R"(/Root\s+(\d+\s+\d+\s+R))")))
        throw std::runtime_error("trailer without /Root");
    tail.root = m[1];
    if (std::regex_search(dict, m, std::regex(R"(/Info\s+(\d+\s+\d+\s+R))"))) tail.info = m[1];
    return tail;
}

// The body of a stream object: `entries` are its dictionary's other keys.
inline std::string streamBody(const std::string& data, const std::string& entries = {}) {
    return "<< /Length " + std::to_string(data.size()) + (entries.empty() ? "" : " " + entries) + " >>\nstream\n" +
           data + "\nendstream";
}

// One incremental update.
struct PdfUpdate {
    // New or redefined objects (generation 0): number -> body ("<< ... >>",
    // a streamBody(), a number, ...).
    std::map<int, std::string> objects;
    // Objects the update marks free.
    std::vector<int> freed;
    // Replaces the trailer's /Root ("N 0 R"); else the previous one stays.
    std::string root;
    // Overrides for hostile files: bytes written before the update's
    // objects (after the file's %%EOF), the raw value of /Prev, and the value
    // of startxref (empty: where the table really is).
    std::string prefix;
    std::optional<std::string> prev;
    std::optional<std::string> startxref;
};

// The file with the update appended.
inline std::string appendUpdate(const std::string& pdf, const PdfUpdate& update) {
    const RevisionTail tail = lastRevision(pdf);
    std::string out = pdf;
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += '\n';
    out += update.prefix;

    // number -> offset, or nullopt for a free entry
    std::map<int, std::optional<std::size_t>> entries;
    for (const auto& [number, body] : update.objects) {
        entries[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    for (int number : update.freed) entries[number] = std::nullopt;

    int size = tail.size;
    for (const auto& entry : entries) size = std::max(size, entry.first + 1);

    const std::size_t xref = out.size();
    out += "xref\n";
    for (auto it = entries.begin(); it != entries.end();) {
        // One subsection per run of consecutive numbers.
        auto end = it;
        int count = 0;
        while (end != entries.end() && end->first == it->first + count) ++end, ++count;
        out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
        for (; it != end; ++it) {
            char line[32];
            if (it->second)
                std::snprintf(line, sizeof line, "%010zu 00000 n \n", *it->second);
            else
                std::snprintf(line, sizeof line, "%010d 00001 f \n", 0);
            out += line;
        }
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + (update.root.empty() ? tail.root : update.root);
    if (!tail.info.empty()) out += " /Info " + tail.info;
    out += " /Prev " + update.prev.value_or(std::to_string(tail.xref)) + " >>\nstartxref\n" +
           update.startxref.value_or(std::to_string(xref)) + "\n%%EOF\n";
    return out;
}

}  // namespace testsupport
