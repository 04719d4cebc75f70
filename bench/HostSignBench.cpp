// The PDF host's signing road against what it cannot avoid:
//
//   ReadAndHash       reading a 200 MiB PDF once and hashing it (GOST R 34.11-2012 256)
//   SignLargeDocument signing the same file through the host and the test plug-in
//                     (open, copy into the temporary file, stream, embed, rename);
//                     counter peak_growth_MiB: rise of the peak resident set
//   SignSmallDocuments 1,000 one-page PDFs signed in one process (docs/s)
//   OpensslShellLoop   `openssl cms -sign` over the same 1,000 files in a shell loop
//
//   zv_host_bench [--benchmark_filter=...]
//
// Runs in a temporary folder with a self-signed GOST certificate made at
// start; the plug-in folder is the test plug-in's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/pem.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "host/Host.h"
#include "host/automation/AutomationDocument.h"
#include "pki/openssl/GostEngine.h"
#include "support/PdfBuilder.h"
#include "zvlib/TextCodec.h"

namespace {

using namespace zv::bench;
namespace fs = std::filesystem;

// The size of the large document's stream alone; the file is a little larger, with the page, the
// stream's header and the table around it.
constexpr std::size_t kLargeSize = std::size_t{200} << 20;
constexpr int kSmallCount = 1000;

// The references assume objects numbered 1 to 5 in the order they are added, with the optional
// extra one as 6; an empty extraObject adds nothing.
std::string onePagePdf(const std::string& extraObject) {
    testsupport::PdfBuilder pdf;
    const std::string text = "BT /F1 24 Tf 72 720 Td (Benchmark) Tj ET";
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
        ">>");
    pdf.add("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    if (!extraObject.empty()) pdf.add(extraObject);
    return pdf.finish();
}

class Workspace {
public:
    // The variables are set before the engine and the Host are made, so both see the private
    // folder; the certificate and the large document exist before any benchmark runs.
    Workspace() {
        ::setenv("ZVPDF_TESTPKI", dir_.c_str(), 1);
        ::setenv("ZVPDF_USER_HIVE", (dir_ / "user.db").c_str(), 1);
        zv::pki::gostEngine();
        makeCertificate();
        makeLargeDocument();
        // Loads the GOST engine for every algorithm, so that the openssl command of
        // OpensslShellLoop can sign with the GOST key.
        std::ofstream(dir_ / "openssl.cnf")
            << "openssl_conf = openssl_def\n[openssl_def]\nengines = engine_section\n"
               "[engine_section]\ngost = gost_section\n[gost_section]\nengine_id = gost\n"
               "default_algorithms = ALL\n";
        zv::host::HostOptions options;
        options.pluginFolder = ZV_BENCH_PLUGIN_DIR;
        host_ = std::make_unique<zv::host::Host>(options);
        host_->loadPlugins();
        check(host_->handler() != nullptr, "the test plug-in registered no handler");
    }
    // The Host is released before the TempFolder removes the folder that holds its files.
    ~Workspace() { host_.reset(); }

    const fs::path& dir() const { return dir_; }
    fs::path large() const { return dir_ / "large.pdf"; }
    zv::host::Host& host() { return *host_; }

    // Returns true only when Open gives -1 and the script call answers a Boolean true; any other
    // kind of result counts as failure.
    bool sign(const fs::path& file) {
        zv::host::AutomationDocument doc(*host_);
        if (doc.Open(file) != -1) return false;
        auto u = [](const std::string& s) { return std::optional<std::u16string>(Zarvena::text::utf8ToUtf16(s)); };
        const auto result =
            doc.GetJSObject()->call("ZVSign", {u(certificateHex_), u(""), std::int32_t{0}, u("Benchmark"), u(""), u(""),
                                               u(""), false, false, std::optional<std::u16string>(), std::uint32_t{1}});
        return result.kind == zv::host::ScriptValue::Kind::Boolean && result.boolean;
    }

private:
    void makeCertificate() {
        const SelfSigned signer = makeSelfSigned(NID_id_GostR3410_2012_256, NID_id_GostR3411_2012_256, "Bench", 1);
        writePrivateKey(dir_ / "bench.key.pem", signer.key.get());
        {
            const BioPtr pem(BIO_new_file((dir_ / "bench.pem").c_str(), "w"));
            check(pem && PEM_write_bio_X509(pem.get(), signer.certificate.get()) == 1, "certificate not written");
        }
        const std::vector<std::uint8_t>& der = signer.der;
        std::ofstream(dir_ / "bench.cer", std::ios::binary)
            .write(reinterpret_cast<const char*>(der.data()), static_cast<std::streamsize>(der.size()));
        // Upper-case hex of the DER, two digits a byte: 0x3A becomes "3A".
        static const char* digits = "0123456789ABCDEF";
        for (const std::uint8_t byte : der) {
            certificateHex_ += digits[byte >> 4];
            certificateHex_ += digits[byte & 0xF];
        }
    }

    // One page and an unreferenced 200 MiB stream: the bytes a signature covers.
    void makeLargeDocument() {
        std::string head = onePagePdf("");
        // The +1 keeps the newline that ends the body, so xrefAt is the offset of the 'x'; object
        // 6 starts there, where the old table began.
        const std::size_t xrefAt = head.rfind("\nxref\n") + 1;
        std::ofstream out(large(), std::ios::binary);
        out.write(head.data(), static_cast<std::streamsize>(xrefAt));
        const std::size_t bigOffset = xrefAt;
        const std::string header = "6 0 obj\n<< /Length " + std::to_string(kLargeSize) + " >>\nstream\n";
        out << header;
        std::vector<char> block(1 << 20);
        std::mt19937_64 gen(7);
        // 200 MiB in blocks of 1 MiB is exactly 200 writes, and 8 divides the block, so the copy
        // of each 64-bit draw never runs past it.
        for (std::size_t done = 0; done < kLargeSize; done += block.size()) {
            for (std::size_t i = 0; i < block.size(); i += 8) {
                const std::uint64_t v = gen();
                std::memcpy(block.data() + i, &v, 8);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        out << "\nendstream\nendobj\n";
        // The new table starts right after object 6; startxref below points to it.
        const std::size_t xref = static_cast<std::size_t>(out.tellp());
        // The head's table, with the large object added.
        std::string table = head.substr(xrefAt);
        const std::size_t trailer = table.find("trailer");
        char line[32];
        // An entry is a 10-digit offset, a 5-digit generation and 'n': offset 1234 gives
        // "0000001234 00000 n " and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", bigOffset);
        std::string entries = table.substr(0, trailer);
        // The subsection for objects 0 to 5 is widened to 0 to 7 exclusive, so the appended entry
        // is object 6; /Size 7 below agrees.
        entries.replace(entries.find("0 6\n"), 4, "0 7\n");
        out << entries << line << "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
    }

    // folder_ is declared before dir_, so dir_ binds to a path that already exists.
    TempFolder folder_{"zv-host-bench"};
    const fs::path& dir_ = folder_.path();
    std::string certificateHex_;
    std::unique_ptr<zv::host::Host> host_;
};

// Built once, on the first call each benchmark makes before its timed loop, so the 200 MiB file
// and the plug-in load are never timed.
Workspace& workspace() {
    static Workspace instance;
    return instance;
}

void ReadAndHash(benchmark::State& state) {
    const fs::path file = workspace().large();
    std::vector<unsigned char> buffer(64 * 1024);
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        check(fd >= 0, "cannot open");
        const MdCtxPtr ctx(EVP_MD_CTX_new());
        EVP_DigestInit_ex(ctx.get(), EVP_get_digestbynid(NID_id_GostR3411_2012_256), nullptr);
        // Reads until read returns 0 at the end of the file or -1 on error.
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx.get(), md, &len);
        ::close(fd);
        benchmark::DoNotOptimize(md);
    }
    // Counts the whole file, the PDF structure included, not only kLargeSize.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(file)));
}
BENCHMARK(ReadAndHash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void SignLargeDocument(benchmark::State& state) {
    Workspace& w = workspace();
    const fs::path work = w.dir() / "large-work.pdf";
    double peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Signing changes the file, so each iteration signs a fresh copy, made outside the timed
        // part.
        fs::copy_file(w.large(), work, fs::copy_options::overwrite_existing);
        // The resident size is read before the peak is reset, so the growth compares the new peak
        // with where the process stood.
        const std::size_t before = statusKiB("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        check(w.sign(work), "signing failed");
        state.PauseTiming();
        // E.g. 50000 KiB before and a VmHWM of 80720 KiB give 30 MiB; the largest over all
        // iterations is kept.
        peakGrowth =
            std::max(peakGrowth, (static_cast<double>(statusKiB("VmHWM:")) - static_cast<double>(before)) / 1024);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(w.large())));
    state.counters["peak_growth_MiB"] = peakGrowth;
}
BENCHMARK(SignLargeDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

fs::path smallFolder() {
    const fs::path dir = workspace().dir() / "small";
    // Removing the folder first drops what an earlier run left, such as .p7s files from the shell
    // loop, and leaves 1,000 identical files doc0.pdf to doc999.pdf.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string pdf = onePagePdf("");
    for (int i = 0; i < kSmallCount; ++i)
        std::ofstream(dir / ("doc" + std::to_string(i) + ".pdf"), std::ios::binary) << pdf;
    return dir;
}

void SignSmallDocuments(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = smallFolder();
        state.ResumeTiming();
        for (int i = 0; i < kSmallCount; ++i)
            check(workspace().sign(dir / ("doc" + std::to_string(i) + ".pdf")), "signing failed");
    }
    // kIsRate divides by the elapsed time, so 1,000 documents in 20 s report 50.
    state.counters["docs_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kSmallCount), benchmark::Counter::kIsRate);
}
BENCHMARK(SignSmallDocuments)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void OpensslShellLoop(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = smallFolder();
        // The loop stops at the first failed signature with status 1, so std::system gives
        // non-zero; the start of each openssl process falls inside the timed part.
        const std::string command = "cd '" + dir.string() + "' && OPENSSL_CONF='" + (w.dir() / "openssl.cnf").string() +
                                    "' sh -c 'for f in *.pdf; do openssl cms -sign -binary -in \"$f\" -signer " +
                                    (w.dir() / "bench.pem").string() + " -inkey " +
                                    (w.dir() / "bench.key.pem").string() +
                                    " -outform DER -out \"$f.p7s\" || exit 1; done'";
        state.ResumeTiming();
        check(std::system(command.c_str()) == 0, "openssl loop failed");
    }
    state.counters["docs_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kSmallCount), benchmark::Counter::kIsRate);
}
BENCHMARK(OpensslShellLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
