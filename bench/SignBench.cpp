// Signing a large document through IPdfCore against hashing the same bytes
// with the same GOST digest through OpenSSL: the engine's overhead over the
// hash it cannot avoid, and how much memory a streamed signing holds.
//
//   zv_sign_bench [--benchmark_filter=...]
//
// Runs in a private store and hive (a temporary folder, removed at the end)
// with self-signed GOST certificates made at start, one per algorithm.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/PdfCore.h"
#include "pki/CertStore.h"
#include "pki/GostEngine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kDocumentSize = std::size_t{256} << 20;
constexpr std::size_t kChunk = 8192;

struct Algorithm {
    const char* name;
    int keyNid;
    const char* paramset;
    int digestNid;
};

const Algorithm kAlgorithms[] = {
    {"GOST R 34.10-2001", NID_id_GostR3410_2001, "A", NID_id_GostR3411_94},
    {"GOST R 34.10-2012 256", NID_id_GostR3410_2012_256, "A", NID_id_GostR3411_2012_256},
    {"GOST R 34.10-2012 512", NID_id_GostR3410_2012_512, "A", NID_id_GostR3411_2012_512},
};

template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, FreeWith<EVP_PKEY_CTX_free>>;
using X509Ptr = std::unique_ptr<X509, FreeWith<X509_free>>;
using BioPtr = std::unique_ptr<BIO, FreeWith<BIO_free_all>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

// A temporary store and hive with one self-signed certificate and key per
// algorithm in "My".
class Sandbox {
public:
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "zv-sign-bench-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        dir_ = pattern;
        ::setenv("ZVPDF_STORE", (dir_ / "store").c_str(), 1);
        ::setenv("ZVPDF_MACHINE_STORE", (dir_ / "machine").c_str(), 1);
        ::setenv("ZVPDF_USER_HIVE", (dir_ / "user.db").c_str(), 1);
        ::setenv("ZVPDF_MACHINE_HIVE", (dir_ / "machine.db").c_str(), 1);
        zv::pki::gostEngine();
        for (const Algorithm& algorithm : kAlgorithms) install(algorithm);
    }
    ~Sandbox() {
        zv::core::IPdfCore& core = *GetPdfCoreInterface();
        for (auto& [nid, handle] : certificates_) core.FreeCertificate(handle);
        for (zv::core::StoreHandle store : stores_) core.CloseCertificateStore(store, 0);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    zv::core::CertificateHandle certificate(int keyNid) const { return certificates_.at(keyNid); }

private:
    void install(const Algorithm& algorithm) {
        PkeyCtxPtr kctx(EVP_PKEY_CTX_new_id(algorithm.keyNid, nullptr));
        check(kctx && EVP_PKEY_keygen_init(kctx.get()) == 1 &&
                  EVP_PKEY_CTX_ctrl_str(kctx.get(), "paramset", algorithm.paramset) > 0,
              "no GOST key generation");
        EVP_PKEY* raw = nullptr;
        check(EVP_PKEY_keygen(kctx.get(), &raw) == 1, "key generation failed");
        const PkeyPtr key(raw);

        const X509Ptr cert(X509_new());
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), algorithm.keyNid);
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(algorithm.name), -1, -1, 0);
        X509_set_issuer_name(cert.get(), name);
        X509_set_pubkey(cert.get(), key.get());
        check(X509_sign(cert.get(), key.get(), EVP_get_digestbynid(algorithm.digestNid)) > 0, "no certificate");

        const fs::path keyFile = dir_ / (std::to_string(algorithm.keyNid) + ".key.pem");
        const BioPtr out(BIO_new_file(keyFile.c_str(), "w"));
        check(out && PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
              "key not written");
        BIO_flush(out.get());

        unsigned char* der = nullptr;
        const int len = i2d_X509(cert.get(), &der);
        check(len > 0, "certificate not encoded");
        const std::vector<std::uint8_t> encoded(der, der + len);
        OPENSSL_free(der);
        zv::pki::CertStore::openSystem("My", zv::pki::StoreAccess::ReadWrite)
            .add(encoded, "file:" + keyFile.string());

        zv::core::StoreHandle store = nullptr;
        zv::core::CertificateHandle handle = nullptr;
        check(GetPdfCoreInterface()->FindCertificate(Zarvena::CBlob(encoded.data(), encoded.size()), &store, &handle),
              "certificate not found");
        if (store != nullptr) stores_.push_back(store);
        certificates_[algorithm.keyNid] = handle;
    }

    fs::path dir_;
    std::map<int, zv::core::CertificateHandle> certificates_;
    std::vector<zv::core::StoreHandle> stores_;
};

Sandbox& sandbox() {
    static Sandbox instance;
    return instance;
}

const std::vector<std::uint8_t>& chunk() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(kChunk);
        std::mt19937 gen(1);
        for (auto& x : b) x = static_cast<std::uint8_t>(gen());
        return b;
    }();
    return bytes;
}

// The process's resident set and its peak, in KiB (/proc/self/status).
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

// Starts a new peak: from here VmHWM tells the peak of what follows.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// This thread's CPU time: what the work cost, whatever else the machine runs.
double threadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing hashTime(int digestNid) {
    const EVP_MD* md = EVP_get_digestbynid(digestNid);
    const MdCtxPtr ctx(EVP_MD_CTX_new());
    const double cpuStart = threadCpuSeconds();
    const auto start = Clock::now();
    check(EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1, "no digest");
    for (std::size_t done = 0; done < kDocumentSize; done += kChunk) EVP_DigestUpdate(ctx.get(), chunk().data(), kChunk);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), out, &len);
    benchmark::DoNotOptimize(out);
    return {std::chrono::duration<double>(Clock::now() - start).count(), threadCpuSeconds() - cpuStart};
}

struct SignRun {
    Timing time;
    std::size_t peakGrowthKiB = 0;
    std::size_t signatureSize = 0;
};

SignRun signTime(zv::core::CertificateHandle certificate) {
    zv::core::IPdfCore& core = *GetPdfCoreInterface();
    SignRun run;
    resetPeak();
    const std::size_t before = statusKiB("VmRSS:");
    const double cpuStart = threadCpuSeconds();
    const auto start = Clock::now();
    zv::core::SignContext* context = nullptr;
    core.CreateSignContext(&context);
    std::int32_t mc = 0;
    check(core.BeginSign(certificate, u"", 0, 0, {}, context, &mc) == 0 && mc == 0, "BeginSign failed");
    for (std::size_t done = 0; done < kDocumentSize; done += kChunk) {
        check(core.UpdateSign(context, chunk().data(), kChunk, done + kChunk == kDocumentSize, &mc) == 0 && mc == 0,
              "UpdateSign failed");
    }
    Zarvena::CBlob signature;
    check(core.FinishSign(context, 1, &signature, &mc) == 0 && mc == 0, "FinishSign failed");
    core.DestroySignContext(context);
    run.time = {std::chrono::duration<double>(Clock::now() - start).count(), threadCpuSeconds() - cpuStart};
    const std::size_t peak = statusKiB("VmHWM:");
    run.peakGrowthKiB = peak > before ? peak - before : 0;
    run.signatureSize = signature.cbData();
    return run;
}

// One iteration hashes the document and signs it, side by side, so both see
// the same machine load. The iteration's time is the signing's wall time;
// the speeds and their ratio are of this thread's CPU time, which other
// processes on a shared machine disturb far less.
void SignVersusHash(benchmark::State& state) {
    const Algorithm& algorithm = kAlgorithms[state.range(0)];
    const zv::core::CertificateHandle certificate = sandbox().certificate(algorithm.keyNid);
    Timing hashTotal;
    Timing signTotal;
    std::size_t peakGrowth = 0;
    for (auto _ : state) {
        const Timing hash = hashTime(algorithm.digestNid);
        const SignRun run = signTime(certificate);
        hashTotal.wall += hash.wall;
        hashTotal.cpu += hash.cpu;
        signTotal.wall += run.time.wall;
        signTotal.cpu += run.time.cpu;
        peakGrowth = std::max(peakGrowth, run.peakGrowthKiB);
        state.SetIterationTime(run.time.wall);
    }
    const double mib = static_cast<double>(kDocumentSize) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["hash_MiB/s"] = mib / hashTotal.cpu;
    state.counters["sign_MiB/s"] = mib / signTotal.cpu;
    state.counters["sign/hash"] = signTotal.cpu / hashTotal.cpu;
    state.counters["sign/hash_wall"] = signTotal.wall / hashTotal.wall;
    state.counters["peak_growth_MiB"] = static_cast<double>(peakGrowth) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(kDocumentSize) * state.iterations());
    state.SetLabel(algorithm.name);
}

BENCHMARK(SignVersusHash)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
