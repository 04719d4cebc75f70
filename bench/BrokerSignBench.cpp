// Signing a 64 MiB stream through CoreProxy and a real zvpdfbroker against
// signing it through the core in this process, side by side: what the
// sandbox's process boundary costs.
//
//   zv_broker_bench [--benchmark_repetitions=3]
//
// Runs in a private store, hive and runtime folder (a temporary folder,
// removed at the end) with a self-signed GOST R 34.10-2012 256 certificate
// made at start. The broker is the one next to this program, bound to the
// core of the same build.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "contracts/PdfCore.h"
#include "ipc/client/BrokerConnector.h"
#include "ipc/client/CoreProxy.h"
#include "pki/certificates/CertStore.h"
#include "pki/openssl/GostEngine.h"

namespace {

using namespace zv::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kDocumentSize = std::size_t{64} << 20;
// The plug-in's chunk (ZarvenaPDF/ChunkFeeder.h); kChunk was its earlier one.
constexpr std::size_t kPluginChunk = std::size_t{256} << 10;

// `size` bytes of the benchmark's chunk, repeated.
const std::vector<std::uint8_t>& chunkOf(std::size_t size) {
    static std::vector<std::uint8_t> small = chunk();
    static std::vector<std::uint8_t> large = [] {
        std::vector<std::uint8_t> b;
        while (b.size() < kPluginChunk) b.insert(b.end(), chunk().begin(), chunk().end());
        b.resize(kPluginChunk);
        return b;
    }();
    check(size == small.size() || size == large.size(), "no chunk of that size");
    return size == small.size() ? small : large;
}

fs::path programDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Starts the broker of this build for this process, as the host's sandbox would.
class BenchSandboxTable final : public zv::ipc::SandboxTable {
public:
    bool canStartBroker() override { return true; }
    pid_t startBroker(std::u16string_view, std::span<char16_t, zv::ipc::kChannelNameUnits> channel) override {
        const std::string name = "bench-" + std::to_string(::getpid());
        std::copy(name.begin(), name.end(), channel.begin());
        channel[name.size()] = u'\0';
        const std::string program = (programDir() / "zvpdfbroker").string();
        const std::string ipc = "--ipc=" + name;
        const std::string proc = "--proc=" + std::to_string(::getpid());
        char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(ipc.c_str()),
                              const_cast<char*>(proc.c_str()), nullptr};
        broker_ = ::fork();
        if (broker_ == 0) {
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        return broker_;
    }
    pid_t broker() const { return broker_; }

private:
    pid_t broker_ = 0;
};

// The private environment, the signer's certificate in "My", and the broker.
class Setup {
public:
    Setup() {
        const fs::path& dir = dir_.path();
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        usePrivateStores(dir);
        ::setenv("ZVPDF_INSTALL_DIR", (programDir().parent_path() / "lib").c_str(), 1);
        zv::pki::gostEngine();
        installSigner();
        check(connector_.connect(table_, u"zvpdfbroker"), "the broker did not start");
        proxy_ = std::make_unique<zv::ipc::CoreProxy>(*connector_.client());
    }
    ~Setup() {
        proxy_.reset();
        if (table_.broker() > 0) {
            ::kill(table_.broker(), SIGTERM);
            ::waitpid(table_.broker(), nullptr, 0);
        }
    }

    zv::core::IPdfCore& proxy() { return *proxy_; }
    pid_t broker() const { return table_.broker(); }
    const std::vector<std::uint8_t>& certificate() const { return certificate_; }

private:
    void installSigner() {
        const SelfSigned signer = makeSelfSigned(NID_id_GostR3410_2012_256, NID_id_GostR3411_2012_256, "Bench", 1);
        const fs::path keyFile = dir_.path() / "signer.key.pem";
        writePrivateKey(keyFile, signer.key.get());
        certificate_ = signer.der;
        zv::pki::CertStore::openSystem("My", zv::pki::StoreAccess::ReadWrite)
            .add(certificate_, "file:" + keyFile.string());
    }

    TempFolder dir_{"zv-broker-bench"};
    std::vector<std::uint8_t> certificate_;
    BenchSandboxTable table_;
    zv::ipc::BrokerConnector connector_;
    std::unique_ptr<zv::ipc::CoreProxy> proxy_;
};

Setup& setup() {
    static Setup instance;
    return instance;
}

// A process's CPU time (user and system), in seconds, from /proc.
double processCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // Fields after the command name (which may hold blanks) in parentheses.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);
        if (i == 15) break;
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Its CPU time is of every process that worked on it.
using Cost = Timing;

// One whole signing road, as the plug-in drives it: find the certificate,
// CAdES-BES over the document in 8 KiB chunks. `helper`, when not 0, is a
// process whose CPU time counts too (the broker).
Cost signCost(zv::core::IPdfCore& core, pid_t helper, std::size_t chunkSize) {
    const std::vector<std::uint8_t>& data = chunkOf(chunkSize);
    const double helperStart = helper != 0 ? processCpuSeconds(helper) : 0;
    const double cpuStart = threadCpuSeconds();
    const auto start = Clock::now();
    const std::vector<std::uint8_t>& cert = setup().certificate();
    zv::core::StoreHandle store = nullptr;
    zv::core::CertificateHandle signer = nullptr;
    check(core.FindCertificate(Zarvena::CBlob(cert.data(), cert.size()), &store, &signer), "certificate not found");
    zv::core::SignContext* context = nullptr;
    core.CreateSignContext(&context);
    check(context != nullptr, "no signing engine");
    std::int32_t code = 0;
    check(core.BeginSign(signer, nullptr, 0, 0, zv::core::SignOptions{}, context, &code) == 0, "BeginSign failed");
    for (std::size_t done = 0; done < kDocumentSize; done += chunkSize) {
        const bool last = done + chunkSize == kDocumentSize;
        check(core.UpdateSign(context, data.data(), static_cast<std::uint32_t>(chunkSize), last ? 1 : 0, &code) == 0,
              "UpdateSign failed");
    }
    Zarvena::CBlob signature;
    check(core.FinishSign(context, zv::core::CadesBes, &signature, &code) == 0 && !signature.empty(),
          "FinishSign failed");
    core.DestroySignContext(context);
    core.FreeCertificate(signer);
    core.CloseCertificateStore(store, 0);
    Cost cost;
    cost.wall = std::chrono::duration<double>(Clock::now() - start).count();
    cost.cpu = threadCpuSeconds() - cpuStart + (helper != 0 ? processCpuSeconds(helper) - helperStart : 0);
    return cost;
}

// Each iteration signs once directly and once through the broker, in
// alternating order, so both see the same machine. Wall time is what the
// user waits; CPU time (this thread, plus the broker process for the broker
// road) is what the work costs, far less disturbed by a busy machine. The
// argument is the chunk size: the plug-in's earlier 8 KiB and its 256 KiB.
void BM_SignThroughBroker(benchmark::State& state) {
    const auto chunkSize = static_cast<std::size_t>(state.range(0));
    zv::core::IPdfCore& direct = *GetPdfCoreInterface();
    zv::core::IPdfCore& proxied = setup().proxy();
    const pid_t broker = setup().broker();
    Cost directTotal;
    Cost brokerTotal;
    bool directFirst = true;
    for (auto _ : state) {
        if (directFirst) {
            directTotal += signCost(direct, 0, chunkSize);
            brokerTotal += signCost(proxied, broker, chunkSize);
        } else {
            brokerTotal += signCost(proxied, broker, chunkSize);
            directTotal += signCost(direct, 0, chunkSize);
        }
        directFirst = !directFirst;
    }
    const double mib = static_cast<double>(kDocumentSize) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["direct_MiBps"] = mib / directTotal.wall;
    state.counters["broker_MiBps"] = mib / brokerTotal.wall;
    state.counters["wall_ratio"] = brokerTotal.wall / directTotal.wall;
    state.counters["cpu_ratio"] = brokerTotal.cpu / directTotal.cpu;
}
BENCHMARK(BM_SignThroughBroker)
    ->Arg(kChunk)
    ->Arg(kPluginChunk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The exchange alone: one UpdateSign request of a chunk and its reply, on a
// null context the core refuses at once. What the process boundary adds per
// chunk.
void BM_ChunkExchange(benchmark::State& state) {
    const auto chunkSize = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t>& data = chunkOf(chunkSize);
    zv::core::IPdfCore& proxied = setup().proxy();
    std::int32_t code = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            proxied.UpdateSign(nullptr, data.data(), static_cast<std::uint32_t>(chunkSize), 0, &code));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunkSize));
}
BENCHMARK(BM_ChunkExchange)->Arg(kChunk)->Arg(kPluginChunk)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
