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
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/AutomationDocument.h"
#include "host/Host.h"
#include "pki/GostEngine.h"
#include "zvlib/TextCodec.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLargeSize = std::size_t{200} << 20;
constexpr int kSmallCount = 1000;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};

struct OpenSslFree {
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
};

std::string onePagePdf(const std::string& extraObject) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const std::string text = "BT /F1 24 Tf 72 720 Td (Benchmark) Tj ET";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
    object("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    if (!extraObject.empty()) object(extraObject);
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

class Workspace {
public:
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "zv-host-bench-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        dir_ = pattern;
        ::setenv("ZVPDF_TESTPKI", dir_.c_str(), 1);
        ::setenv("ZVPDF_USER_HIVE", (dir_ / "user.db").c_str(), 1);
        zv::pki::gostEngine();
        makeCertificate();
        makeLargeDocument();
        std::ofstream(dir_ / "openssl.cnf") << "openssl_conf = openssl_def\n[openssl_def]\nengines = engine_section\n"
                                               "[engine_section]\ngost = gost_section\n[gost_section]\nengine_id = gost\n"
                                               "default_algorithms = ALL\n";
        zv::host::HostOptions options;
        options.pluginFolder = ZV_BENCH_PLUGIN_DIR;
        host_ = std::make_unique<zv::host::Host>(options);
        host_->loadPlugins();
        check(host_->handler() != nullptr, "the test plug-in registered no handler");
    }
    ~Workspace() {
        host_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    const fs::path& dir() const { return dir_; }
    fs::path large() const { return dir_ / "large.pdf"; }
    zv::host::Host& host() { return *host_; }

    bool sign(const fs::path& file) {
        zv::host::AutomationDocument doc(*host_);
        if (doc.Open(file) != -1) return false;
        auto u = [](const std::string& s) { return std::optional<std::u16string>(Zarvena::text::utf8ToUtf16(s)); };
        const auto result = doc.GetJSObject()->call(
            "ZVSign", {u(certificateHex_), u(""), std::int32_t{0}, u("Benchmark"), u(""), u(""), u(""), false, false,
                       std::optional<std::u16string>(), std::uint32_t{1}});
        return result.kind == zv::host::ScriptValue::Kind::Boolean && result.boolean;
    }

private:
    void makeCertificate() {
        std::unique_ptr<EVP_PKEY_CTX, FreeWith<EVP_PKEY_CTX_free>> kctx(
            EVP_PKEY_CTX_new_id(NID_id_GostR3410_2012_256, nullptr));
        check(kctx && EVP_PKEY_keygen_init(kctx.get()) == 1 && EVP_PKEY_CTX_ctrl_str(kctx.get(), "paramset", "A") > 0,
              "no GOST key generation");
        EVP_PKEY* raw = nullptr;
        check(EVP_PKEY_keygen(kctx.get(), &raw) == 1, "key generation failed");
        std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>> key(raw);
        std::unique_ptr<X509, FreeWith<X509_free>> cert(X509_new());
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Bench"), -1, -1, 0);
        X509_set_issuer_name(cert.get(), name);
        X509_set_pubkey(cert.get(), key.get());
        check(X509_sign(cert.get(), key.get(), EVP_get_digestbynid(NID_id_GostR3411_2012_256)) > 0, "no certificate");
        {
            std::unique_ptr<BIO, FreeWith<BIO_free_all>> out(BIO_new_file((dir_ / "bench.key.pem").c_str(), "w"));
            check(out && PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
                  "key not written");
            std::unique_ptr<BIO, FreeWith<BIO_free_all>> pem(BIO_new_file((dir_ / "bench.pem").c_str(), "w"));
            check(pem && PEM_write_bio_X509(pem.get(), cert.get()) == 1, "certificate not written");
        }
        unsigned char* der = nullptr;
        const int len = i2d_X509(cert.get(), &der);
        check(len > 0, "certificate not encoded");
        std::unique_ptr<unsigned char, OpenSslFree> owned(der);
        std::ofstream(dir_ / "bench.cer", std::ios::binary).write(reinterpret_cast<const char*>(der), len);
        static const char* digits = "0123456789ABCDEF";
        for (int i = 0; i < len; ++i) {
            certificateHex_ += digits[der[i] >> 4];
            certificateHex_ += digits[der[i] & 0xF];
        }
    }

    // One page and an unreferenced 200 MiB stream: the bytes a signature covers.
    void makeLargeDocument() {
        std::string head = onePagePdf("");
        const std::size_t xrefAt = head.rfind("\nxref\n") + 1;
        std::ofstream out(large(), std::ios::binary);
        out.write(head.data(), static_cast<std::streamsize>(xrefAt));
        const std::size_t bigOffset = xrefAt;
        const std::string header = "6 0 obj\n<< /Length " + std::to_string(kLargeSize) + " >>\nstream\n";
        out << header;
        std::vector<char> block(1 << 20);
        std::mt19937_64 gen(7);
        for (std::size_t done = 0; done < kLargeSize; done += block.size()) {
            for (std::size_t i = 0; i < block.size(); i += 8) {
                const std::uint64_t v = gen();
                std::memcpy(block.data() + i, &v, 8);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        out << "\nendstream\nendobj\n";
        const std::size_t xref = static_cast<std::size_t>(out.tellp());
        // The head's table, with the large object added.
        std::string table = head.substr(xrefAt);
        const std::size_t trailer = table.find("trailer");
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", bigOffset);
        std::string entries = table.substr(0, trailer);
        entries.replace(entries.find("0 6\n"), 4, "0 7\n");
        out << entries << line << "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
    }

    fs::path dir_;
    std::string certificateHex_;
    std::unique_ptr<zv::host::Host> host_;
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

std::size_t statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    std::size_t value = 0;
    while (in >> key) {
        if (key == field) {
            in >> value;
            return value;
        }
        in.ignore(4096, '\n');
    }
    return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void ReadAndHash(benchmark::State& state) {
    const fs::path file = workspace().large();
    std::vector<unsigned char> buffer(64 * 1024);
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        check(fd >= 0, "cannot open");
        std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>> ctx(EVP_MD_CTX_new());
        EVP_DigestInit_ex(ctx.get(), EVP_get_digestbynid(NID_id_GostR3411_2012_256), nullptr);
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx.get(), md, &len);
        ::close(fd);
        benchmark::DoNotOptimize(md);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(file)));
}
BENCHMARK(ReadAndHash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void SignLargeDocument(benchmark::State& state) {
    Workspace& w = workspace();
    const fs::path work = w.dir() / "large-work.pdf";
    double peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(w.large(), work, fs::copy_options::overwrite_existing);
        const std::size_t before = statusKiB("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        check(w.sign(work), "signing failed");
        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, (static_cast<double>(statusKiB("VmHWM:")) - static_cast<double>(before)) / 1024);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(w.large())));
    state.counters["peak_growth_MiB"] = peakGrowth;
}
BENCHMARK(SignLargeDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

fs::path smallFolder() {
    const fs::path dir = workspace().dir() / "small";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string pdf = onePagePdf("");
    for (int i = 0; i < kSmallCount; ++i) std::ofstream(dir / ("doc" + std::to_string(i) + ".pdf"), std::ios::binary) << pdf;
    return dir;
}

void SignSmallDocuments(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = smallFolder();
        state.ResumeTiming();
        for (int i = 0; i < kSmallCount; ++i) check(workspace().sign(dir / ("doc" + std::to_string(i) + ".pdf")), "signing failed");
    }
    state.counters["docs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * kSmallCount),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(SignSmallDocuments)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void OpensslShellLoop(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = smallFolder();
        const std::string command = "cd '" + dir.string() + "' && OPENSSL_CONF='" + (w.dir() / "openssl.cnf").string() +
                                    "' sh -c 'for f in *.pdf; do openssl cms -sign -binary -in \"$f\" -signer " +
                                    (w.dir() / "bench.pem").string() + " -inkey " + (w.dir() / "bench.key.pem").string() +
                                    " -outform DER -out \"$f.p7s\" || exit 1; done'";
        state.ResumeTiming();
        check(std::system(command.c_str()) == 0, "openssl loop failed");
    }
    state.counters["docs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * kSmallCount),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(OpensslShellLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
