#pragma once

// What the test token does with its keys, through OpenSSL's GOST engine.

#include <filesystem>
#include <memory>
#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace zv::testtoken {

// Loads the GOST engine once; false when it is not there.
bool loadGostEngine();

// The raw GOST R 34.10 signature of a digest with the key in the PEM file:
// s || r, each big-endian and as long as the digest, the order of PKCS #11
// and of the engine alike. Empty on failure.
std::string signDigest(const std::filesystem::path& keyFile, const std::string& digest);

// A running digest for the mechanisms that hash on the token.
class RunningDigest {
public:
    explicit RunningDigest(int digestNid);
    bool update(const void* data, std::size_t size);
    std::string finish();
    explicit operator bool() const { return ctx_ != nullptr; }

private:
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const;
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

}  // namespace zv::testtoken
