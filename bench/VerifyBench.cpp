// Verifying a large document through IPdfCore against hashing the same bytes
// with the same GOST digest through OpenSSL: what the verification engine
// costs on top of the hash it cannot avoid.
//
//   zv_verify_bench [--benchmark_filter=...]
//
// Runs in a private store and hive (a temporary folder, removed at the end).
// For each algorithm a self-signed GOST certificate is made at start and the
// document is signed once (CAdES-BES); each iteration then hashes the
// document and verifies it (BeginVerify, UpdateVerify in 8 KiB chunks,
// GetVerifyResult), side by side.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/PdfCore.h"
#include "pki/GostAlgorithms.h"
#include "pki/GostEngine.h"
#include "pki/cades/CadesBesEncoder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kDocumentSize = std::size_t{256} << 20;
constexpr std::size_t kChunk = 8192;

struct Algorithm {
    const char* name;
    int keyNid;
    int digestNid;
};

const Algorithm kAlgorithms[] = {
    {"GOST R 34.10-2001", NID_id_GostR3410_2001, NID_id_GostR3411_94},
    {"GOST R 34.10-2012 256", NID_id_GostR3410_2012_256, NID_id_GostR3411_2012_256},
    {"GOST R 34.10-2012 512", NID_id_GostR3410_2012_512, NID_id_GostR3411_2012_512},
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
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

const Bytes& chunk() {
    static const Bytes bytes = [] {
        Bytes b(kChunk);
        std::mt19937 gen(1);
        for (auto& x : b) x = static_cast<std::uint8_t>(gen());
        return b;
    }();
    return bytes;
}

struct Signed {
    Bytes certificate;
    Bytes signature;
};

Signed signDocument(const Algorithm& algorithm) {
    PkeyCtxPtr kctx(EVP_PKEY_CTX_new_id(algorithm.keyNid, nullptr));
    check(kctx && EVP_PKEY_keygen_init(kctx.get()) == 1 && EVP_PKEY_CTX_ctrl_str(kctx.get(), "paramset", "A") > 0,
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
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(algorithm.name), -1,
                               -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    check(X509_sign(cert.get(), key.get(), EVP_get_digestbynid(algorithm.digestNid)) > 0, "no certificate");
    unsigned char* der = nullptr;
    const int len = i2d_X509(cert.get(), &der);
    check(len > 0, "certificate not encoded");
    Signed out;
    out.certificate.assign(der, der + len);
    OPENSSL_free(der);

    char oid[64] = {};
    OBJ_obj2txt(oid, sizeof oid, OBJ_nid2obj(algorithm.digestNid), 1);
    zv::pki::cades::CadesBesEncoder encoder(out.certificate, key.get(), oid);
    for (std::size_t done = 0; done < kDocumentSize; done += kChunk) encoder.update(chunk());
    out.signature = encoder.finish();
    return out;
}

// A temporary store and hive (empty: the self-signed signer is not trusted,
// so no revocation service is asked) and the signed document per algorithm.
class Sandbox {
public:
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "zv-verify-bench-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        dir_ = pattern;
        ::setenv("ZVPDF_STORE", (dir_ / "store").c_str(), 1);
        ::setenv("ZVPDF_MACHINE_STORE", (dir_ / "machine").c_str(), 1);
        ::setenv("ZVPDF_USER_HIVE", (dir_ / "user.db").c_str(), 1);
        ::setenv("ZVPDF_MACHINE_HIVE", (dir_ / "machine.db").c_str(), 1);
        zv::pki::gostEngine();
    }
    ~Sandbox() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    const Signed& document(const Algorithm& algorithm) {
        auto it = signed_.find(algorithm.keyNid);
        if (it == signed_.end()) it = signed_.emplace(algorithm.keyNid, signDocument(algorithm)).first;
        return it->second;
    }

private:
    fs::path dir_;
    std::map<int, Signed> signed_;
};

Sandbox& sandbox() {
    static Sandbox instance;
    return instance;
}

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

Timing verifyTime(const Signed& document) {
    zv::core::IPdfCore& core = *GetPdfCoreInterface();
    const double cpuStart = threadCpuSeconds();
    const auto start = Clock::now();
    zv::core::VerifyContext* context = nullptr;
    core.CreateVerifyContext(&context);
    std::int32_t type = 0;
    std::int32_t mc = 0;
    Zarvena::CStringProxy time;
    check(core.BeginVerify(document.certificate.data(), static_cast<std::uint32_t>(document.certificate.size()),
                           document.signature.data(), static_cast<std::uint32_t>(document.signature.size()), context,
                           &time, &type, &mc) == 0 &&
              mc == 0 && type == 1,
          "BeginVerify failed");
    for (std::size_t done = 0; done < kDocumentSize; done += kChunk) {
        check(core.UpdateVerify(context, chunk().data(), kChunk, done + kChunk == kDocumentSize, &mc) == 0,
              "UpdateVerify failed");
    }
    zv::core::VerifyResult result;
    core.GetVerifyResult(context, &result);
    // The signer is not trusted here, but the document must have checked out.
    check(result.DigestValidity == 7, "the document did not verify");
    core.DestroyVerifyContext(context);
    return {std::chrono::duration<double>(Clock::now() - start).count(), threadCpuSeconds() - cpuStart};
}

// One iteration hashes the document and verifies it, side by side, so both
// see the same machine load. The iteration's time is the verification's wall
// time; the speeds and their ratio are of this thread's CPU time, which other
// processes on a shared machine disturb far less.
void VerifyVersusHash(benchmark::State& state) {
    const Algorithm& algorithm = kAlgorithms[state.range(0)];
    const Signed& document = sandbox().document(algorithm);
    Timing hashTotal;
    Timing verifyTotal;
    for (auto _ : state) {
        const Timing hash = hashTime(algorithm.digestNid);
        const Timing verify = verifyTime(document);
        hashTotal.wall += hash.wall;
        hashTotal.cpu += hash.cpu;
        verifyTotal.wall += verify.wall;
        verifyTotal.cpu += verify.cpu;
        state.SetIterationTime(verify.wall);
    }
    const double mib = static_cast<double>(kDocumentSize) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["hash_MiB/s"] = mib / hashTotal.cpu;
    state.counters["verify_MiB/s"] = mib / verifyTotal.cpu;
    state.counters["verify/hash"] = verifyTotal.cpu / hashTotal.cpu;
    state.counters["verify/hash_wall"] = verifyTotal.wall / hashTotal.wall;
    state.SetBytesProcessed(static_cast<std::int64_t>(kDocumentSize) * state.iterations());
    state.SetLabel(algorithm.name);
}

BENCHMARK(VerifyVersusHash)->DenseRange(0, 2)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
