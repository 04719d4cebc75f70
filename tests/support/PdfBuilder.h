#pragma once

// Writes a small PDF by hand, object by object, with a classic
// cross-reference table; object 1 is the catalog.

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class PdfBuilder {
public:
    // `header`: the version line and, for a binary file, the comment after it.
    explicit PdfBuilder(std::string header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") : out_(std::move(header)) {}

    // Appends the next object (numbered from 1) with this body; its number.
    int add(const std::string& body) {
        offsets_.push_back(out_.size());
        out_ += std::to_string(offsets_.size()) + " 0 obj\n" + body + "\nendobj\n";
        return static_cast<int>(offsets_.size());
    }

    // The file: the objects, their table and the trailer.
    std::string finish() const {
        std::string out = out_;
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t o : offsets_) {
            char line[32];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

private:
    std::string out_;
    std::vector<std::size_t> offsets_;
};

}  // namespace testsupport
