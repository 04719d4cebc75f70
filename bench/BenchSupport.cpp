/*
 * Builds the shared benchmark helpers declared in the header: a self-signed GOST signer (key from
 * an EVP_PKEY_CTX, then an X509 filled in, signed with that key and kept as DER), temporary
 * folders made by mkdtemp and erased on destruction, environment variables that redirect the
 * stores, a fixed pseudo-random chunk, and clock and memory readings. hashTime and
 * reportAgainstHash work as a pair: the first gives the baseline Timing of a digest over a size,
 * the second sets counters comparing a measured Timing with it. Every failure throws through
 * check, so a benchmark stops at setup instead of measuring broken work.
 */
#include "BenchSupport.h"

#include <openssl/pem.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace zv::bench {

namespace fs = std::filesystem;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

const Algorithm kAlgorithms[3] = {
    {"GOST R 34.10-2001", NID_id_GostR3410_2001, NID_id_GostR3411_94},
    {"GOST R 34.10-2012 256", NID_id_GostR3410_2012_256, NID_id_GostR3411_2012_256},
    {"GOST R 34.10-2012 512", NID_id_GostR3410_2012_512, NID_id_GostR3411_2012_512},
};

SelfSigned makeSelfSigned(int keyNid, int digestNid, const char* commonName, long serial) {
    PkeyCtxPtr kctx(EVP_PKEY_CTX_new_id(keyNid, nullptr));
    check(kctx && EVP_PKEY_keygen_init(kctx.get()) == 1 && EVP_PKEY_CTX_ctrl_str(kctx.get(), "paramset", "A") > 0,
          "no GOST key generation");
    EVP_PKEY* raw = nullptr;
    check(EVP_PKEY_keygen(kctx.get(), &raw) == 1, "key generation failed");
    SelfSigned out;
    // The key is owned by out before any later check can throw, so a failure while building the
    // certificate still frees it.
    out.key.reset(raw);

    out.certificate.reset(X509_new());
    X509* cert = out.certificate.get();
    // The version field counts from zero, so 2 marks an X.509 v3 certificate.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    // Issuer equal to subject, together with signing by its own key below, is what makes the
    // certificate self-signed.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, out.key.get());
    check(X509_sign(cert, out.key.get(), EVP_get_digestbynid(digestNid)) > 0, "no certificate");

    // Given a null pointer, i2d_X509 allocates the buffer itself; the bytes are copied into
    // out.der and that buffer is freed at once.
    unsigned char* der = nullptr;
    const int len = i2d_X509(cert, &der);
    check(len > 0, "certificate not encoded");
    out.der.assign(der, der + len);
    OPENSSL_free(der);
    return out;
}

void writePrivateKey(const fs::path& file, EVP_PKEY* key) {
    const BioPtr out(BIO_new_file(file.c_str(), "w"));
    check(out && PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "key not written");
    BIO_flush(out.get());
}

TempFolder::TempFolder(const char* prefix) {
    // mkdtemp replaces the trailing six X's in place, which is why the pattern is a mutable string
    // read back afterwards, e.g. "<temp>/zv-host-bench-XXXXXX".
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    check(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // Errors are swallowed, so the destructor never throws.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// The last argument 1 overwrites any value already in the environment.
void usePrivateStores(const fs::path& dir) {
    ::setenv("ZVPDF_STORE", (dir / "store").c_str(), 1);
    ::setenv("ZVPDF_MACHINE_STORE", (dir / "machine").c_str(), 1);
    ::setenv("ZVPDF_USER_HIVE", (dir / "user.db").c_str(), 1);
    ::setenv("ZVPDF_MACHINE_HIVE", (dir / "machine.db").c_str(), 1);
}

const std::vector<std::uint8_t>& chunk() {
    // Filled once, on the first call; the fixed seed 1 gives every run the same bytes, and each
    // 32-bit draw is cut to its low byte.
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(kChunk);
        std::mt19937 gen(1);
        for (auto& x : b) x = static_cast<std::uint8_t>(gen());
        return b;
    }();
    return bytes;
}

double threadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // E.g. tv_sec 2 and tv_nsec 500000000 give 2.5 seconds.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Timing hashTime(int digestNid, std::size_t size) {
    using Clock = std::chrono::steady_clock;
    const EVP_MD* md = EVP_get_digestbynid(digestNid);
    const MdCtxPtr ctx(EVP_MD_CTX_new());
    // Both clocks start before the digest is set up, so init, updates and final are all counted.
    const double cpuStart = threadCpuSeconds();
    const auto start = Clock::now();
    check(EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1, "no digest");
    // Whole chunks are hashed, so size rounds up to a multiple of kChunk: 10000 bytes gives two
    // updates, 16384 bytes.
    for (std::size_t done = 0; done < size; done += kChunk) EVP_DigestUpdate(ctx.get(), chunk().data(), kChunk);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), out, &len);
    benchmark::DoNotOptimize(out);
    return {std::chrono::duration<double>(Clock::now() - start).count(), threadCpuSeconds() - cpuStart};
}

// mib is the bytes of all iterations, so hash and work must be totals over those iterations: 64
// MiB over 3 iterations is 192 MiB, and a hash.cpu of 1.5 s gives hash_MiB/s 128. A ratio above 1
// means the work cost more than hashing alone.
void reportAgainstHash(benchmark::State& state, const char* what, const Timing& hash, const Timing& work,
                       std::size_t size) {
    const std::string name(what);
    const double mib = static_cast<double>(size) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["hash_MiB/s"] = mib / hash.cpu;
    state.counters[name + "_MiB/s"] = mib / work.cpu;
    state.counters[name + "/hash"] = work.cpu / hash.cpu;
    state.counters[name + "/hash_wall"] = work.wall / hash.wall;
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
}

std::size_t statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    std::size_t value = 0;
    // The keys are read with their colon, as in "VmRSS:"; the number after a match is taken, and
    // every other line is skipped up to 4096 characters. A file that cannot be opened ends the
    // loop at once and gives 0.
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

}  // namespace zv::bench
