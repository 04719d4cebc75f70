#pragma once

// Incremental updates written by hand onto a PDF's bytes, as another program
// (or an attacker) would append them after a signature: new versions of
// objects, a classic cross-reference section for them and a trailer that
// keeps the previous /Root and points /Prev at the previous section.

#include <qpdf/QPDF.hh>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace hosttest {

struct Revision {
    std::map<int, std::string> objects;       // object number -> body (generation 0)
    std::optional<std::uint64_t> prev;        // default: the file's last startxref
    std::string trailerExtra;                 // added inside the trailer dictionary
    std::string before;                       // bytes written before the update (garbage)
};

inline Revision update(std::map<int, std::string> objects, std::optional<std::uint64_t> prev = std::nullopt,
                       std::string before = {}) {
    Revision r;
    r.objects = std::move(objects);
    r.prev = prev;
    r.before = std::move(before);
    return r;
}

inline std::uint64_t lastStartxref(const std::string& pdf) {
    const std::size_t at = pdf.rfind("startxref");
    return at == std::string::npos ? 0 : std::stoull(pdf.substr(at + 9));
}

// The file's catalogue reference and its highest object number + 1.
inline std::pair<std::string, int> rootAndSize(const std::string& pdf) {
    QPDF q;
    q.processMemoryFile("revision", pdf.data(), pdf.size());
    QPDFObjectHandle trailer = q.getTrailer();
    const QPDFObjGen root = trailer.getKey("/Root").getObjGen();
    return {std::to_string(root.getObj()) + " " + std::to_string(root.getGen()) + " R",
            static_cast<int>(trailer.getKey("/Size").getIntValue())};
}

inline std::string appendRevision(const std::string& pdf, const Revision& r) {
    const auto [root, size] = rootAndSize(pdf);
    std::string out = pdf;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += r.before;
    std::map<int, std::uint64_t> offsets;
    int highest = size - 1;
    for (const auto& [number, body] : r.objects) {
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        highest = std::max(highest, number);
    }
    const std::uint64_t xref = out.size();
    out += "xref\n";
    for (const auto& [number, offset] : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        out += std::to_string(number) + " 1\n" + line;
    }
    out += "trailer\n<< /Size " + std::to_string(highest + 1) + " /Root " + root + " /Prev " +
           std::to_string(r.prev.value_or(lastStartxref(pdf))) + " " + r.trailerExtra + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The body of an object as qpdf reads it in the file's newest revision.
inline std::string objectBody(const std::string& pdf, int number) {
    QPDF q;
    q.processMemoryFile("revision", pdf.data(), pdf.size());
    return q.getObjectByID(number, 0).unparseResolved();
}

}  // namespace hosttest
