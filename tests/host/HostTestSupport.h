#pragma once

// Helpers of the host tests: scratch folders, shell commands, PDF files from
// several producers, and the test plug-in's state.

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "plugin/TestPluginState.h"
#include "support/FileBytes.h"
#include "support/PdfBuilder.h"
#include "support/ScratchDir.h"
#include "support/ShellCommand.h"

namespace hosttest {

namespace fs = std::filesystem;

// A scratch folder of the host tests.
class Scratch : public testsupport::ScratchDir {
public:
    Scratch() : ScratchDir("zvhost") {}
};

using testsupport::readFile;
using testsupport::run;
using testsupport::sh;
using testsupport::writeFile;
using Command = testsupport::CommandResult;

// A small PDF written by hand: classic cross-reference table, `pages`
// pages, each turned by `rotate`.
inline std::string handmadePdf(int pages = 1, int rotate = 0) {
    testsupport::PdfBuilder pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        const std::string text = "BT /F1 24 Tf 72 720 Td (Page " + std::to_string(i + 1) + ") Tj ET";
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate " + std::to_string(rotate) +
                " /Contents " + std::to_string(5 + 2 * i) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        pdf.add("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    return pdf.finish();
}

// The producers the signing tests cover. Each makes `target` from the
// handmade document in `work`.
struct Producer {
    const char* name;
    const char* command;  // %IN% and %OUT% replaced; empty: the handmade file itself
};
inline const Producer kProducers[] = {
    {"handmade", ""},
    {"qpdf_object_streams", "qpdf --object-streams=generate %IN% %OUT%"},
    {"qpdf_linearized", "qpdf --linearize %IN% %OUT%"},
    {"poppler", "pdfunite %IN% %IN% %OUT%"},
    {"cairo", "pdftocairo -pdf %IN% %OUT%"},
};

inline void produce(const Producer& producer, const fs::path& work, const fs::path& target) {
    const fs::path in = work / "source.pdf";
    writeFile(in, handmadePdf(2, 0));
    std::string command = producer.command;
    if (command.empty()) {
        fs::copy_file(in, target, fs::copy_options::overwrite_existing);
        return;
    }
    for (auto [key, value] : {std::pair<std::string, fs::path>{"%IN%", in}, {"%OUT%", target}}) {
        for (std::size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), sh(value));
    }
    const Command c = run(command);
    if (c.exitCode != 0 && !(c.exitCode == 3 && fs::exists(target)))  // qpdf: 3 = warnings
        throw std::runtime_error(command + " failed: " + c.output);
}

inline fs::path pluginFolder() { return ZV_TEST_PLUGIN_DIR; }

// The state of the loaded test plug-in (valid while the host keeps it).
inline TestPluginState* pluginState() {
    const fs::path so = pluginFolder() / "zvtestplugin.so";
    void* handle = ::dlopen(so.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    auto fn = reinterpret_cast<TestPluginStateFn>(::dlsym(handle, "zvTestPluginState"));
    ::dlclose(handle);
    return fn ? fn() : nullptr;
}

}  // namespace hosttest
