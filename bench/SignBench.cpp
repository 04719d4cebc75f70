// Signing a large document through IPdfCore against hashing the same bytes
// with the same GOST digest through OpenSSL: the engine's overhead over the
// hash it cannot avoid, and how much memory a streamed signing holds.
//
//   zv_sign_bench [--benchmark_filter=...]
//
// Runs in a private store and hive (a temporary folder, removed at the end)
// with self-signed GOST certificates made at start, one per algorithm.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "contracts/PdfCore.h"
#include "pki/certificates/CertStore.h"
#include "pki/openssl/GostEngine.h"

namespace {

using namespace zv::bench;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kDocumentSize = std::size_t{256} << 20;

// A temporary store and hive with one self-signed certificate and key per
// algorithm in "My".
class Sandbox {
public:
    Sandbox() {
        usePrivateStores(dir_.path());
        zv::pki::gostEngine();
        for (const Algorithm& algorithm : kAlgorithms) install(algorithm);
    }
    ~Sandbox() {
        zv::core::IPdfCore& core = *GetPdfCoreInterface();
        for (auto& [nid, handle] : certificates_) core.FreeCertificate(handle);
        for (zv::core::StoreHandle store : stores_) core.CloseCertificateStore(store, 0);
    }
    zv::core::CertificateHandle certificate(int keyNid) const { return certificates_.at(keyNid); }

private:
    void install(const Algorithm& algorithm) {
        const SelfSigned signer =
            makeSelfSigned(algorithm.keyNid, algorithm.digestNid, algorithm.name, algorithm.keyNid);
        const std::filesystem::path keyFile = dir_.path() / (std::to_string(algorithm.keyNid) + ".key.pem");
        writePrivateKey(keyFile, signer.key.get());
        const std::vector<std::uint8_t>& encoded = signer.der;
        zv::pki::CertStore::openSystem("My", zv::pki::StoreAccess::ReadWrite).add(encoded, "file:" + keyFile.string());

        zv::core::StoreHandle store = nullptr;
        zv::core::CertificateHandle handle = nullptr;
        check(GetPdfCoreInterface()->FindCertificate(Zarvena::CBlob(encoded.data(), encoded.size()), &store, &handle),
              "certificate not found");
        if (store != nullptr) stores_.push_back(store);
        certificates_[algorithm.keyNid] = handle;
    }

    TempFolder dir_{"zv-sign-bench"};
    std::map<int, zv::core::CertificateHandle> certificates_;
    std::vector<zv::core::StoreHandle> stores_;
};

Sandbox& sandbox() {
    static Sandbox instance;
    return instance;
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
        hashTotal += hashTime(algorithm.digestNid, kDocumentSize);
        const SignRun run = signTime(certificate);
        signTotal += run.time;
        peakGrowth = std::max(peakGrowth, run.peakGrowthKiB);
        state.SetIterationTime(run.time.wall);
    }
    reportAgainstHash(state, "sign", hashTotal, signTotal, kDocumentSize);
    state.counters["peak_growth_MiB"] = static_cast<double>(peakGrowth) / 1024.0;
    state.SetLabel(algorithm.name);
}

BENCHMARK(SignVersusHash)->DenseRange(0, 2)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
