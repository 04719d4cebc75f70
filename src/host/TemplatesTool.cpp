/*
 * Runs the "templates" subcommand. The arguments are scanned once into a template name, a PNG path
 * and a preview size in points. With no name it lists every template in the located folders, one
 * per line. With a name, the template is written to an intermediate PDF named after the PNG with
 * ".pdf" appended, and that PDF is rendered to the PNG. Wrong usage returns 2 before any file is
 * touched, and a failure to find or render returns 1 with the message on err.
 */
#include "host/TemplatesTool.h"

#include <ostream>

#include "host/HostError.h"
#include "host/appearance/TemplateFolders.h"
#include "host/appearance/TemplatePreview.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

namespace fs = std::filesystem;

// Succeeds only when the whole text is a number: "12" parses, "12pt" stops after two characters
// and fails, and the throws stod raises on empty or out-of-range text also fail.
bool number(const std::string& text, double& into) {
    try {
        std::size_t used = 0;
        into = std::stod(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int runTemplatesCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::string name, png;
    double width = 230, height = 110;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // An option given as the last argument has no value, so it falls through to the
        // unexpected-argument branch.
        const bool valued = i + 1 < arguments.size();
        if (a == "--preview" && valued) {
            name = arguments[++i];
        } else if (a == "--out" && valued) {
            png = arguments[++i];
        } else if ((a == "--width" || a == "--height") && valued) {
            if (!number(arguments[++i], a == "--width" ? width : height)) {
                err << "zvpdfhost: " << a << " needs a number of points\n";
                return 2;
            }
        } else {
            err << "zvpdfhost: unexpected argument " << a
                << "\nusage: zvpdfhost templates [--preview NAME --out FILE.png [--width W] [--height H]]\n";
            return 2;
        }
    }
    if (name.empty() != png.empty()) {
        err << "zvpdfhost: --preview and --out go together\n";
        return 2;
    }

    if (name.empty()) {
        const std::vector<fs::path> folders = templateFolders();
        if (folders.empty()) {
            err << "zvpdfhost: no templates folder (the user's data folder or the installation's share/zarvena)\n";
            return 1;
        }
        // Each line is the name, the folder, and either the description or the reason the template
        // cannot be used, separated by tabs.
        for (const TemplateListing& t : listTemplates(folders)) {
            out << t.name << "\t" << t.folder.string() << "\t";
            if (t.fault)
                out << "(cannot be used: " << *t.fault << ")";
            else
                out << Zarvena::text::utf16ToUtf8(t.description);
            out << "\n";
        }
        return 0;
    }
    try {
        const StampTemplate stamp = findTemplate(name);
        const fs::path pdf = png + ".pdf";
        // The guard deletes the intermediate PDF whenever this block exits, after success or a
        // throw; removal errors go into the error_code and are ignored.
        struct Remove {
            fs::path path;
            ~Remove() {
                std::error_code e;
                fs::remove(path, e);
            }
        } removePdf{pdf};
        writeTemplatePreview(stamp, width, height, pdf);
        renderPreview(pdf, png);
        return 0;
    } catch (const TemplateError& e) {
        err << "zvpdfhost: " << e.what() << "\n";
    } catch (const HostError& e) {
        err << "zvpdfhost: template \"" << name << "\": " << e.what() << "\n";
    } catch (const std::exception& e) {
        err << "zvpdfhost: template \"" << name << "\": " << e.what() << "\n";
    }
    return 1;
}

}  // namespace zv::host
