#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zv::host {

// Interned texts. An atom is the index of its text; equal texts give equal
// atoms for the life of the host. 0xFFFF is the null atom, so the table
// holds at most 0xFFFF texts and answers the null atom when full.
class AtomTable {
public:
    static constexpr std::uint16_t kNull = 0xFFFF;

    std::uint16_t atom(const std::string& text);
    // Null for the null atom or an atom never given out.
    const char* text(std::uint16_t atom) const;

private:
    std::vector<std::string> texts_;
    std::map<std::string, std::uint16_t> index_;
};

}  // namespace zv::host
