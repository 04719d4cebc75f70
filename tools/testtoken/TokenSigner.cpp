// The engine calls are deprecated in OpenSSL 3.0 but the GOST engine is the
// only way to GOST keys there.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "testtoken/TokenSigner.h"

#include <openssl/crypto.h>
#include <openssl/engine.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <mutex>

namespace zv::testtoken {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

}  // namespace

// The functional reference of the module, given back when the module is
// unloaded or the process ends (before OpenSSL's own cleanup, which was
// registered earlier).
struct EngineReference {
    ENGINE* engine;
    ~EngineReference() {
        if (engine != nullptr) ENGINE_finish(engine);
    }
};

bool loadGostEngine() {
    // The module lives in a process that may have loaded the engine already
    // (the product does): ENGINE_by_id then hands out the same engine.
    static const EngineReference reference{[]() -> ENGINE* {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        ENGINE_load_builtin_engines();
        ENGINE* engine = ENGINE_by_id("gost");
        if (engine == nullptr) return nullptr;
        const bool initialised = ENGINE_init(engine) == 1;
        if (initialised) ENGINE_set_default(engine, ENGINE_METHOD_ALL & ~ENGINE_METHOD_RAND);
        ENGINE_free(engine);  // the structural reference; ENGINE_init's stays
        return initialised ? engine : nullptr;
    }()};
    return reference.engine != nullptr;
}

std::string signDigest(const std::filesystem::path& keyFile, const std::string& digest) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(keyFile.c_str(), "rb"));
    if (!bio) return {};
    std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) return {};
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1) return {};
    const auto* tbs = reinterpret_cast<const unsigned char*>(digest.data());
    std::size_t length = 0;
    if (EVP_PKEY_sign(ctx.get(), nullptr, &length, tbs, digest.size()) != 1) return {};
    std::string signature(length, '\0');
    if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, tbs, digest.size()) != 1)
        return {};
    signature.resize(length);
    return signature;
}

void RunningDigest::Free::operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }

RunningDigest::RunningDigest(int digestNid) {
    const EVP_MD* md = EVP_get_digestbynid(digestNid);
    if (md == nullptr) return;
    ctx_.reset(EVP_MD_CTX_new());
    if (ctx_ && EVP_DigestInit_ex(ctx_.get(), md, nullptr) != 1) ctx_.reset();
}

bool RunningDigest::update(const void* data, std::size_t size) {
    return ctx_ && EVP_DigestUpdate(ctx_.get(), data, size) == 1;
}

std::string RunningDigest::finish() {
    if (!ctx_) return {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), out, &length) != 1) return {};
    ctx_.reset();
    return std::string(reinterpret_cast<char*>(out), length);
}

}  // namespace zv::testtoken
