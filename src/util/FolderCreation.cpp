/*
 * Normalizes the folder to an absolute path and writes it back into the caller's setting before
 * creating it.
 */
#include "util/FolderCreation.h"

#include <filesystem>
#include <system_error>

#include "zvlib/TextCodec.h"

namespace zv::util {

namespace fs = std::filesystem;

bool ensureFolder(std::u16string& folder, std::ostream& err) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(Zarvena::text::utf16ToUtf8(folder)), error).lexically_normal();
    if (error || absolute.empty() || absolute.native().size() > 4096) return false;
    folder = Zarvena::text::utf8ToUtf16(absolute.string());
    // A root path is taken as present and is not created.
    if (absolute == absolute.root_path()) return true;
    fs::create_directories(absolute, error);
    // create_directories can report an error while the path exists, for instance as a file; that
    // still counts as success.
    if (!error || fs::exists(absolute)) return true;
    err << "\nCannot create directory: " << absolute.string() << "\n";
    return false;
}

}  // namespace zv::util
