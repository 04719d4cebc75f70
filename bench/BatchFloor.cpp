// The floor under batch signing and verification: what one process that
// loads the GOST engine once must do for each document of a folder and
// nothing more.
//
//   zv_batch_floor sign   IN_FOLDER OUT_FOLDER CERT.pem KEY.pem
//       each file of IN_FOLDER read, a detached CMS signature of it
//       (GOST R 34.10-2012, CMS_DETACHED | CMS_BINARY) written to
//       OUT_FOLDER/<name>.p7s
//   zv_batch_floor verify IN_FOLDER SIG_FOLDER CERT.pem
//       each file of IN_FOLDER read with SIG_FOLDER/<name>.p7s and the
//       signature checked (CMS_verify, the certificate trusted)
//
// Prints "<documents> <seconds of wall time>"; bench/batch-sign.sh reads
// its CPU time beside zvpdfutil's. Any failure ends it with status 1.

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pki/openssl/GostEngine.h"

namespace {

namespace fs = std::filesystem;

template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using BioPtr = std::unique_ptr<BIO, FreeWith<BIO_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, FreeWith<CMS_ContentInfo_free>>;
using X509Ptr = std::unique_ptr<X509, FreeWith<X509_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using StorePtr = std::unique_ptr<X509_STORE, FreeWith<X509_STORE_free>>;

struct CertStackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
using CertStackPtr = std::unique_ptr<STACK_OF(X509), CertStackFree>;

void check(bool ok, const std::string& what) {
    if (!ok) {
        ERR_print_errors_fp(stderr);
        throw std::runtime_error(what);
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    check(in.good(), "cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

BioPtr memoryOf(const std::string& bytes) {
    BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    check(bio != nullptr, "BIO_new_mem_buf");
    return bio;
}

X509Ptr readCertificate(const fs::path& path) {
    const std::string pem = readFile(path);
    X509Ptr cert(PEM_read_bio_X509(memoryOf(pem).get(), nullptr, nullptr, nullptr));
    check(cert != nullptr, "no certificate in " + path.string());
    return cert;
}

PkeyPtr readKey(const fs::path& path) {
    const std::string pem = readFile(path);
    PkeyPtr key(PEM_read_bio_PrivateKey(memoryOf(pem).get(), nullptr, nullptr, nullptr));
    check(key != nullptr, "no key in " + path.string());
    return key;
}

// The documents of the folder in name order, as the batch takes them.
std::vector<fs::path> documentsOf(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void signAll(const fs::path& in, const fs::path& out, X509* cert, EVP_PKEY* key) {
    fs::create_directories(out);
    for (const fs::path& file : documentsOf(in)) {
        const std::string document = readFile(file);
        CmsPtr cms(CMS_sign(cert, key, nullptr, memoryOf(document).get(), CMS_DETACHED | CMS_BINARY));
        check(cms != nullptr, "CMS_sign " + file.string());
        const fs::path target = out / (file.filename().string() + ".p7s");
        BioPtr sink(BIO_new_file(target.c_str(), "wb"));
        check(sink != nullptr && i2d_CMS_bio(sink.get(), cms.get()) == 1, "cannot write " + target.string());
    }
}

void verifyAll(const fs::path& in, const fs::path& signatures, X509* cert) {
    StorePtr trusted(X509_STORE_new());
    check(trusted != nullptr && X509_STORE_add_cert(trusted.get(), cert) == 1, "X509_STORE_add_cert");
    for (const fs::path& file : documentsOf(in)) {
        const std::string document = readFile(file);
        const std::string der = readFile(signatures / (file.filename().string() + ".p7s"));
        CmsPtr cms(d2i_CMS_bio(memoryOf(der).get(), nullptr));
        check(cms != nullptr, "d2i_CMS_bio " + file.string());
        check(CMS_verify(cms.get(), nullptr, trusted.get(), memoryOf(document).get(), nullptr,
                         CMS_DETACHED | CMS_BINARY) == 1,
              "CMS_verify " + file.string());
    }
}

int usage() {
    std::fputs(
        "usage: zv_batch_floor sign IN OUT CERT KEY\n"
        "       zv_batch_floor verify IN SIGNATURES CERT\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool sign = args.size() == 5 && args[0] == "sign";
    const bool verify = args.size() == 4 && args[0] == "verify";
    if (!sign && !verify) return usage();
    try {
        const auto start = std::chrono::steady_clock::now();
        zv::pki::gostEngine();
        const X509Ptr cert = readCertificate(args[3]);
        if (sign)
            signAll(args[1], args[2], cert.get(), readKey(args[4]).get());
        else
            verifyAll(args[1], args[2], cert.get());
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        std::printf("%zu %.3f\n", documentsOf(args[1]).size(), wall.count());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zv_batch_floor: %s\n", e.what());
        return 1;
    }
}
