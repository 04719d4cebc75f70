#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/appearance/StampTemplate.h"
#include "zvlib/Export.h"

namespace zv::host {

// Where stamp templates are looked for, first match wins:
//   the user's: $XDG_DATA_HOME/zarvena/templates, else ~/.local/share/zarvena/templates;
//   the installed: share/zarvena/templates of the installation folder
//     (ZVPDF_INSTALL_DIR, else the folder of this library: lib/zarvena, whose
//     share/ is two levels up), or a build tree's share/ beside its lib/.
// Folders that do not exist are left out.
ZV_EXPORT std::vector<std::filesystem::path> templateFolders();

// A name is a plain file name without ".json": no '/', no '\', no leading
// dot, nothing but printable characters, at most 100 bytes, so it cannot
// walk out of the folders.
ZV_EXPORT bool isTemplateName(const std::string& name);

// The template <name>.json from the first folder that has it. Throws
// TemplateError when the name is not a template name, no folder has it, or
// the file is unreadable or malformed.
ZV_EXPORT StampTemplate findTemplate(const std::string& name,
                                     const std::vector<std::filesystem::path>& folders = templateFolders());

struct TemplateListing {
    std::string name;
    std::filesystem::path folder;
    std::u16string description;
    std::optional<std::string> fault;  // why the file cannot be used
};

// Every template the folders hold, by name; a name in an earlier folder
// hides the same name in a later one.
ZV_EXPORT std::vector<TemplateListing> listTemplates(
    const std::vector<std::filesystem::path>& folders = templateFolders());

}  // namespace zv::host
