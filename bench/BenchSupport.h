#pragma once

// What the benchmarks share: OpenSSL owners, self-signed GOST signers made at
// start, a private temporary folder, the document chunk, and the clocks and
// memory readings the benchmarks report.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace zv::bench {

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

// Throws std::runtime_error(what) unless ok.
void check(bool ok, const char* what);

struct Algorithm {
    const char* name;
    int keyNid;
    int digestNid;
};

// The three GOST signature algorithms, each with its own digest.
extern const Algorithm kAlgorithms[3];

// A fresh key (parameter set "A") and a certificate for it, signed by itself,
// valid from an hour ago for a day.
struct SelfSigned {
    PkeyPtr key;
    X509Ptr certificate;
    std::vector<std::uint8_t> der;
};
SelfSigned makeSelfSigned(int keyNid, int digestNid, const char* commonName, long serial);

// Writes the key as unencrypted PEM.
void writePrivateKey(const std::filesystem::path& file, EVP_PKEY* key);

// A new folder under the system's temporary folder, removed with all it holds.
class TempFolder {
public:
    // `prefix` is the start of the folder's name.
    explicit TempFolder(const char* prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points the user and machine stores and hives of this process into `dir`.
void usePrivateStores(const std::filesystem::path& dir);

// The documents are streamed in chunks of this size, all of the same bytes.
constexpr std::size_t kChunk = 8192;
const std::vector<std::uint8_t>& chunk();

// This thread's CPU time: what the work cost, whatever else the machine runs.
double threadCpuSeconds();

struct Timing {
    double wall = 0;
    double cpu = 0;
    Timing& operator+=(const Timing& other) {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

// Hashes `size` bytes of chunks with the digest: the cost no signing or
// verification can avoid.
Timing hashTime(int digestNid, std::size_t size);

// Reports `work` against `hash` over `size` bytes a iteration: the speeds
// and ratio of CPU time as "<what>_MiB/s", "hash_MiB/s", "<what>/hash", the
// ratio of wall time as "<what>/hash_wall"; and the bytes processed.
void reportAgainstHash(benchmark::State& state, const char* what, const Timing& hash, const Timing& work,
                       std::size_t size);

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), 0 when missing.
std::size_t statusKiB(const char* field);

// Starts a new peak: from here VmHWM tells the peak of what follows.
void resetPeak();

}  // namespace zv::bench
