/*
 * Lists the PDF entries of one folder and converts between the batch's UTF-16 texts and
 * file-system paths. countDocuments first completes the folder with completeFolder and converts it
 * with toPath, then counts the non-directory entries of listDocuments.
 */
#include "batch/DocumentFolder.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "zvlib/TextCodec.h"

namespace zv::batch {
namespace {

namespace fs = std::filesystem;

bool hasPdfExtension(const std::string& name) {
    if (name.size() < 4) return false;
    // Compares the last four bytes of the UTF-8 name, so ".PDF" and ".pDf" match, and a name that
    // is exactly ".pdf" matches too.
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] == 'p' || tail[1] == 'P') && (tail[2] == 'd' || tail[2] == 'D') &&
           (tail[3] == 'f' || tail[3] == 'F');
}

}  // namespace

std::vector<DocumentEntry> listDocuments(const fs::path& folder) {
    std::vector<DocumentEntry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return entries;
    for (const fs::directory_entry& entry : it) {
        const fs::path name = entry.path().filename();
        if (!hasPdfExtension(name.string())) continue;
        std::error_code ignored;
        // is_directory reports false on an error, so an entry whose type cannot be read counts as
        // a file.
        entries.push_back({name, entry.is_directory(ignored)});
    }
    // Compares the bare names as paths, which is byte order on their UTF-8 form, not locale order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

std::int32_t countDocuments(const std::u16string& folder) {
    if (folder.empty()) return 0;
    const auto entries = listDocuments(toPath(completeFolder(folder)));
    const auto count = std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.isDirectory; });
    // Clamped to the int32 maximum so that the count fits the observer's total.
    return static_cast<std::int32_t>(std::min<std::ptrdiff_t>(count, std::numeric_limits<std::int32_t>::max()));
}

std::u16string completeFolder(const std::u16string& folder) {
    // Only '/' counts as a separator: "docs" becomes "docs/", and "docs/" stays as it is.
    if (!folder.empty() && folder.back() == u'/') return folder;
    return folder + u'/';
}

fs::path toPath(const std::u16string& text) { return fs::path(Zarvena::text::utf16ToUtf8(text)); }

std::u16string toText(const fs::path& path) { return Zarvena::text::utf8ToUtf16(path.string()); }

}  // namespace zv::batch
