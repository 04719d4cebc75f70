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

#include <chrono>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "contracts/PdfCore.h"
#include "pki/cades/CadesBesEncoder.h"
#include "pki/openssl/GostEngine.h"

namespace {

using namespace zv::bench;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kDocumentSize = std::size_t{256} << 20;

struct Signed {
    Bytes certificate;
    Bytes signature;
};

Signed signDocument(const Algorithm& algorithm) {
    SelfSigned signer = makeSelfSigned(algorithm.keyNid, algorithm.digestNid, algorithm.name, algorithm.keyNid);
    Signed out;
    out.certificate = std::move(signer.der);

    char oid[64] = {};
    OBJ_obj2txt(oid, sizeof oid, OBJ_nid2obj(algorithm.digestNid), 1);
    zv::pki::cades::CadesBesEncoder encoder(out.certificate, signer.key.get(), oid);
    for (std::size_t done = 0; done < kDocumentSize; done += kChunk) encoder.update(chunk());
    out.signature = encoder.finish();
    return out;
}

// A temporary store and hive (empty: the self-signed signer is not trusted,
// so no revocation service is asked) and the signed document per algorithm.
class Sandbox {
public:
    Sandbox() {
        usePrivateStores(dir_.path());
        zv::pki::gostEngine();
    }
    const Signed& document(const Algorithm& algorithm) {
        auto it = signed_.find(algorithm.keyNid);
        if (it == signed_.end()) it = signed_.emplace(algorithm.keyNid, signDocument(algorithm)).first;
        return it->second;
    }

private:
    TempFolder dir_{"zv-verify-bench"};
    std::map<int, Signed> signed_;
};

Sandbox& sandbox() {
    static Sandbox instance;
    return instance;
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
        hashTotal += hashTime(algorithm.digestNid, kDocumentSize);
        const Timing verify = verifyTime(document);
        verifyTotal += verify;
        state.SetIterationTime(verify.wall);
    }
    reportAgainstHash(state, "verify", hashTotal, verifyTotal, kDocumentSize);
    state.SetLabel(algorithm.name);
}

BENCHMARK(VerifyVersusHash)->DenseRange(0, 2)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
