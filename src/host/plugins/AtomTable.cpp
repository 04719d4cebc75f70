/*
 * Hands out 16-bit atoms. Text is looked up in a map, and new text is appended to a vector whose
 * index becomes the atom.
 */
#include "host/plugins/AtomTable.h"

namespace zv::host {

std::uint16_t AtomTable::atom(const std::string& text) {
    if (auto it = index_.find(text); it != index_.end()) return it->second;
    // Indexes 0 to 0xFFFE are the only ones given out, so a full table answers kNull for every new
    // text.
    if (texts_.size() >= kNull) return kNull;
    const auto value = static_cast<std::uint16_t>(texts_.size());
    texts_.push_back(text);
    index_.emplace(text, value);
    return value;
}

const char* AtomTable::text(std::uint16_t atom) const { return atom < texts_.size() ? texts_[atom].c_str() : nullptr; }

}  // namespace zv::host
