/*
 * Finds stamp templates on disk and loads them. templateFolders builds the search list: the user's
 * folder first, then at most one installed folder. findTemplate and listTemplates walk that list
 * in order, so a file in an earlier folder shadows a same-named one in a later folder. Both check
 * names with isTemplateName before forming "<name>.json", and both read through readTemplate
 * before handing the text to StampTemplate::parse.
 */
#include "host/appearance/TemplateFolders.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace zv::host {
namespace {

namespace fs = std::filesystem;

// Checked only after readTemplate has read the whole file; anything longer is refused as too long.
constexpr std::size_t kMaxTemplateBytes = 256 * 1024;

// A filesystem error, such as a permission failure, counts as not a folder instead of throwing.
bool isFolder(const fs::path& p) {
    std::error_code error;
    return fs::is_directory(p, error);
}

std::optional<fs::path> userFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The base directory rules ignore a relative value.
    if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / "zarvena" / "templates";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return fs::path(home) / ".local" / "share" / "zarvena" / "templates";
    return std::nullopt;
}

// ZVPDF_INSTALL_DIR when set, as for the rest of the product; else the
// folder this library was loaded from.
fs::path installFolder() {
    const char* configured = std::getenv("ZVPDF_INSTALL_DIR");
    std::error_code error;
    if (configured != nullptr && configured[0] != '\0') return fs::absolute(configured, error);
    // dladdr on a function of this library names the shared object that holds it; its parent
    // folder is the install folder.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&installFolder), &info) != 0 && info.dli_fname != nullptr)
        return fs::absolute(info.dli_fname, error).parent_path();
    return {};
}

std::string readTemplate(const fs::path& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw TemplateError("template \"" + name + "\" cannot be read: " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().size() > kMaxTemplateBytes) throw TemplateError("template \"" + name + "\" is too long");
    return text.str();
}

}  // namespace

std::vector<fs::path> templateFolders() {
    std::vector<fs::path> out;
    if (const auto user = userFolder(); user && isFolder(*user)) out.push_back(*user);
    if (const fs::path installed = installFolder(); !installed.empty()) {
        // lib/zarvena in the installed layout, lib/ in a build tree.
        for (const fs::path& candidate : {installed / ".." / ".." / "share" / "zarvena" / "templates",
                                          installed / ".." / "share" / "zarvena" / "templates"}) {
            if (!isFolder(candidate)) continue;
            // lexically_normal drops the ".." steps as text, e.g. /opt/p/lib/q/../../share/...
            // becomes /opt/p/share/...; the break keeps only the first candidate that exists.
            out.push_back(candidate.lexically_normal());
            break;
        }
    }
    return out;
}

bool isTemplateName(const std::string& name) {
    // A leading dot rules out ".", ".." and hidden files; bytes 0x80 and up pass, so UTF-8 names
    // are allowed.
    if (name.empty() || name.size() > 100 || name[0] == '.') return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

StampTemplate findTemplate(const std::string& name, const std::vector<fs::path>& folders) {
    if (!isTemplateName(name)) throw TemplateError("\"" + name + "\" is not a template name");
    for (const fs::path& folder : folders) {
        const fs::path file = folder / (name + ".json");
        std::error_code error;
        // Only a missing file moves on to the next folder. A present file that fails to read or
        // parse throws at once instead of falling back to a later folder.
        if (!fs::is_regular_file(file, error)) continue;
        try {
            return StampTemplate::parse(readTemplate(file, name), name, folder);
        } catch (const TemplateError& e) {
            throw TemplateError("template \"" + name + "\" (" + file.string() + "): " + e.what());
        }
    }
    throw TemplateError("no template \"" + name + "\"");
}

std::vector<TemplateListing> listTemplates(const std::vector<fs::path>& folders) {
    // The map sorts the result by name. With the count check below, it also lets the first folder
    // that offers a name keep it.
    std::map<std::string, TemplateListing> found;
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::path file = it->path();
            if (file.extension() != ".json") continue;
            const std::string name = file.stem().string();
            if (!isTemplateName(name) || found.count(name) != 0) continue;
            TemplateListing entry{name, folder, {}, std::nullopt};
            try {
                // A broken file is listed with its fault instead of throwing, so it does not hide
                // the other templates.
                entry.description = StampTemplate::parse(readTemplate(file, name), name, folder).description;
            } catch (const TemplateError& e) {
                entry.fault = e.what();
            }
            found.emplace(name, std::move(entry));
        }
    }
    std::vector<TemplateListing> out;
    for (auto& [name, entry] : found) out.push_back(std::move(entry));
    return out;
}

}  // namespace zv::host
