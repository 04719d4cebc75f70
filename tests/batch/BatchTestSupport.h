#pragma once

// Scratch folders, files and log reading for the batch tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/FileBytes.h"
#include "support/ScratchDir.h"

namespace batchtest {

namespace fs = std::filesystem;

// A scratch folder of the batch tests.
class Scratch : public testsupport::ScratchDir {
public:
    Scratch() : ScratchDir("zvbatch") {}
};

using testsupport::readFile;
using testsupport::writeFile;

// The lines of a log file; every line must end in "\r\n".
inline std::vector<std::string> logLines(const fs::path& file) {
    const std::string text = readFile(file);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a log line without \\r\\n: " << text.substr(at);
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The one file of a folder (the batch log).
inline fs::path onlyFile(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    if (files.size() != 1) throw std::runtime_error("expected one file in " + folder.string());
    return files[0];
}

// The one batch log (".log") of a folder; the verification report beside it
// is left out.
inline fs::path logFile(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".log") files.push_back(e.path());
    if (files.size() != 1) throw std::runtime_error("expected one log in " + folder.string());
    return files[0];
}

inline std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace batchtest
