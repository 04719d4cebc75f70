#pragma once

// Helpers of the host tests: scratch folders, shell commands, PDF files from
// several producers, and the test plug-in's state.

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/TestPluginState.h"

namespace hosttest {

namespace fs = std::filesystem;

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "zvhost-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

inline std::string sh(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
inline std::string sh(const fs::path& p) { return sh(p.string()); }

struct Command {
    int exitCode = -1;
    std::string output;
};
inline Command run(const std::string& command) {
    struct PipeClose {
        int* status;
        void operator()(FILE* f) const { *status = ::pclose(f); }
    };
    int status = -1;
    Command result;
    {
        std::unique_ptr<FILE, PipeClose> pipe(::popen((command + " 2>&1").c_str(), "r"), PipeClose{&status});
        if (!pipe) throw std::runtime_error("popen failed");
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) result.output.append(buf, n);
    }
    result.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A small PDF written by hand: classic cross-reference table, `pages`
// pages, each turned by `rotate`.
inline std::string handmadePdf(int pages = 1, int rotate = 0) {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        const std::string text = "BT /F1 24 Tf 72 720 Td (Page " + std::to_string(i + 1) + ") Tj ET";
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate " + std::to_string(rotate) +
               " /Contents " + std::to_string(5 + 2 * i) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        object("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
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
