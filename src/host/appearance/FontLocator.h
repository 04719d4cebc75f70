#pragma once

#include <filesystem>
#include <string>

namespace zv::host {

// A font file found for a font name.
struct FontSource {
    std::filesystem::path file;
    int faceIndex = 0;
    std::string family;     // the family the file holds, as fontconfig names it
    bool fallback = false;  // the name was not found; this is the fallback font
};

// Finds the font file for a font name as PDF producers write them
// ("Helvetica", "Helvetica-Bold", "Arial,Italic", "Times New Roman",
// "DejaVu Serif").
//
// The standard PDF names and their usual Windows twins go to the
// metric-compatible Liberation families (so "Helvetica" text keeps
// Helvetica's widths); any other name must be an installed family, found
// with fontconfig. A name that is neither gives DejaVu Sans, the fallback,
// which covers Latin and Cyrillic. Only fonts with TrueType outlines are
// answered, because the appearance embeds them as TrueType CID fonts.
class FontLocator {
public:
    // Throws HostError (ERROR_FILE_NOT_FOUND) when not even the fallback is
    // installed.
    static FontSource locate(const std::string& name);
    static FontSource fallback();
};

}  // namespace zv::host
