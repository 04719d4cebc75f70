// The deprecated EVP_PKEY_METHOD and ENGINE calls live here: a key whose
// private half stays on a token reaches the CAdES code (OpenSSL CMS) only as
// a legacy key with a signing method of our own.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "pki/tokens/TokenSigner.h"

#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <array>
#include <cstring>

#include "pki/openssl/GostEngine.h"
#include "pki/tokens/Pkcs11Module.h"

namespace zv::pki {
namespace {

// The key types the engines supply methods for. Each position matches the same slot in
// TokenEngine::methods.
constexpr std::array<int, 3> gostKeyNids = {NID_id_GostR3410_2001, NID_id_GostR3410_2012_256,
                                            NID_id_GostR3410_2012_512};

// OpenSSL callbacks can only return 0 on failure, so the reason is kept per thread until
// takeTokenSignFailure takes it.
thread_local std::optional<KeyError> lastFailure;

void fail(CK_RV rv, const TokenSigner& signer, const char* what) {
    lastFailure = tokenError(rv, signer.tokenName, what);
}

// ---- the binding: a shared_ptr<TokenSigner> in the key's ex_data ----

using Holder = std::shared_ptr<TokenSigner>;

// The ex_data free callback deletes the heap-held shared_ptr, dropping one reference to the
// signer.
void freeHolder(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
    std::unique_ptr<Holder> holder(static_cast<Holder*>(ptr));
}

// When a key is duplicated, the copy gets its own heap shared_ptr to the same signer, so each key
// keeps it alive. Returning 1 lets the duplication go on.
int dupHolder(CRYPTO_EX_DATA*, const CRYPTO_EX_DATA*, void** from, int, long, void*) {
    if (*from != nullptr) *from = std::make_unique<Holder>(*static_cast<Holder*>(*from)).release();
    return 1;
}

int holderIndex() {
    // Registered once, with the dup and free callbacks; every bound key uses this one index.
    static const int index = EVP_PKEY_get_ex_new_index(0, nullptr, nullptr, dupHolder, freeHolder);
    return index;
}

// Returns null for a key with no bound signer, and the callbacks then fail.
TokenSigner* signerOf(EVP_PKEY_CTX* ctx) {
    EVP_PKEY* key = EVP_PKEY_CTX_get0_pkey(ctx);
    if (key == nullptr) return nullptr;
    auto* holder = static_cast<Holder*>(EVP_PKEY_get_ex_data(key, holderIndex()));
    return holder != nullptr ? holder->get() : nullptr;
}

// ---- raw signing: the digest in, s || r out ----

int signDigest(EVP_PKEY_CTX* ctx, unsigned char* signature, std::size_t* length, const unsigned char* digest,
               std::size_t digestLength) {
    TokenSigner* signer = signerOf(ctx);
    if (signer == nullptr) return 0;
    // A null buffer asks for the size: 64 or 128 bytes, fixed by the key type.
    if (signature == nullptr) {
        *length = signer->signatureSize;
        return 1;
    }
    // A buffer that is too small fails before the token is touched.
    if (*length < signer->signatureSize) return 0;
    // One session runs one operation at a time, so the mutex keeps threads that share the signer
    // from interleaving C_SignInit and C_Sign.
    const std::lock_guard lock(signer->mutex);
    CK_MECHANISM mechanism{signer->mechanism, nullptr, 0};
    CK_FUNCTION_LIST* f = signer->module->operator->();
    if (const CK_RV rv = f->C_SignInit(signer->session, &mechanism, signer->key); rv != CKR_OK) {
        fail(rv, *signer, "the token does not start the signature");
        return 0;
    }
    // `out` goes in as the buffer's capacity and comes back as the number of bytes written.
    CK_ULONG out = static_cast<CK_ULONG>(*length);
    // PKCS #11 takes the GOST R 34.11 value as it is and gives s || r, each
    // big-endian: the byte order of the GOST engine's digests and signatures.
    const CK_RV rv = f->C_Sign(signer->session, const_cast<unsigned char*>(digest), digestLength, signature, &out);
    if (rv != CKR_OK) {
        fail(rv, *signer, "the token did not sign");
        return 0;
    }
    *length = out;
    return 1;
}

// ---- signing on the token: the data through C_SignUpdate ----

TokenSigner* signerOf(EVP_MD_CTX* mctx) { return signerOf(EVP_MD_CTX_get_pkey_ctx(mctx)); }

// Installed by startOnToken in place of the digest update, so each piece of data goes to the token
// instead of a local hash.
int updateOnToken(EVP_MD_CTX* mctx, const void* data, std::size_t count) {
    TokenSigner* signer = signerOf(mctx);
    if (signer == nullptr) return 0;
    const std::lock_guard lock(signer->mutex);
    const CK_RV rv = signer->module->operator->()->C_SignUpdate(
        signer->session, static_cast<CK_BYTE_PTR>(const_cast<void*>(data)), count);
    if (rv != CKR_OK) {
        fail(rv, *signer, "the token did not take the data to sign");
        return 0;
    }
    return 1;
}

// Starts the token's hash-and-sign operation and redirects later updates to the token. The lock is
// held for each call, not across the whole signature.
int startOnToken(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx) {
    TokenSigner* signer = signerOf(ctx);
    if (signer == nullptr) return 0;
    const std::lock_guard lock(signer->mutex);
    CK_MECHANISM mechanism{signer->mechanism, nullptr, 0};
    if (const CK_RV rv = signer->module->operator->()->C_SignInit(signer->session, &mechanism, signer->key);
        rv != CKR_OK) {
        fail(rv, *signer, "the token does not start the signature");
        return 0;
    }
    EVP_MD_CTX_set_update_fn(mctx, updateOnToken);
    return 1;
}

// A null buffer gives the size; otherwise C_SignFinal ends the operation begun in startOnToken.
int finishOnToken(EVP_PKEY_CTX* ctx, unsigned char* signature, std::size_t* length, EVP_MD_CTX*) {
    TokenSigner* signer = signerOf(ctx);
    if (signer == nullptr) return 0;
    if (signature == nullptr) {
        *length = signer->signatureSize;
        return 1;
    }
    const std::lock_guard lock(signer->mutex);
    CK_ULONG out = static_cast<CK_ULONG>(*length);
    if (const CK_RV rv = signer->module->operator->()->C_SignFinal(signer->session, signature, &out); rv != CKR_OK) {
        fail(rv, *signer, "the token did not sign");
        return 0;
    }
    *length = out;
    return 1;
}

// ---- the engines: the GOST engine's key methods with our signing ----

struct TokenEngine {
    ENGINE* engine = nullptr;
    // Freed by ENGINE_free with the engine (it frees every method it lists).
    std::array<EVP_PKEY_METHOD*, gostKeyNids.size()> methods{};

    // For each GOST key type the GOST engine supplies, copies its method and replaces the signing.
    // The on-token engine replaces the whole signctx pair; the raw engine replaces only the sign
    // function and keeps the original sign init. Types the GOST engine lacks stay null, and
    // methodsOf reports no method for them.
    explicit TokenEngine(bool onToken) {
        ENGINE* gost = gostEngine();
        for (std::size_t i = 0; i < gostKeyNids.size(); ++i) {
            const EVP_PKEY_METHOD* original = ENGINE_get_pkey_meth(gost, gostKeyNids[i]);
            if (original == nullptr) continue;
            // Only the on-token methods get the custom-signctx flag, since their signctx functions
            // do the signing.
            methods[i] = EVP_PKEY_meth_new(gostKeyNids[i], onToken ? EVP_PKEY_FLAG_SIGCTX_CUSTOM : 0);
            if (!methods[i]) continue;
            EVP_PKEY_meth_copy(methods[i], original);  // keeps our id and flags
            if (onToken) {
                EVP_PKEY_meth_set_signctx(methods[i], startOnToken, finishOnToken);
            } else {
                int (*init)(EVP_PKEY_CTX*) = nullptr;
                int (*sign)(EVP_PKEY_CTX*, unsigned char*, std::size_t*, const unsigned char*, std::size_t) = nullptr;
                EVP_PKEY_meth_get_sign(original, &init, &sign);
                EVP_PKEY_meth_set_sign(methods[i], init, signDigest);
            }
        }
        engine = ENGINE_new();
        if (engine == nullptr) return;
        // Two ids tell the raw engine and the on-token engine apart.
        ENGINE_set_id(engine, onToken ? "zvtoken-data" : "zvtoken");
        ENGINE_set_name(engine, "keys on PKCS #11 tokens");
        ENGINE_set_pkey_meths(engine, onToken ? &TokenEngine::methodsOf<true> : &TokenEngine::methodsOf<false>);
    }
    ~TokenEngine() {
        if (engine != nullptr) ENGINE_free(engine);
    }

    static TokenEngine& instance(bool onToken);

    template <bool OnToken>
    static int methodsOf(ENGINE*, EVP_PKEY_METHOD** method, const int** nids, int nid) {
        // A null `method` asks for the list of supported NIDs.
        if (method == nullptr) {
            *nids = gostKeyNids.data();
            return static_cast<int>(gostKeyNids.size());
        }
        *method = nullptr;
        // The callback gets no pointer to its TokenEngine, so it reaches it through instance.
        TokenEngine* self = &instance(OnToken);
        for (std::size_t i = 0; i < gostKeyNids.size(); ++i)
            if (gostKeyNids[i] == nid) *method = self->methods[i];
        return *method != nullptr ? 1 : 0;
    }
};

// Never registered as defaults: only keys bound here use them.
TokenEngine& TokenEngine::instance(bool onToken) {
    // Function-local statics: each engine is built once, on first use.
    static TokenEngine raw(false);
    static TokenEngine data(true);
    return onToken ? data : raw;
}

// Null when ENGINE_new failed; bindTokenSigner checks for that.
ENGINE* tokenEngine(bool onToken) { return TokenEngine::instance(onToken).engine; }

}  // namespace

// Closes the session when the last owner goes; a session of 0 means none was opened.
TokenSigner::~TokenSigner() {
    if (module && session != 0) module->operator->()->C_CloseSession(session);
}

// Stores a heap shared_ptr in the key's ex_data, then attaches the engine chosen by hashesOnToken.
// If attaching fails, the holder stays in ex_data and is freed with the key.
void bindTokenSigner(EVP_PKEY* key, std::shared_ptr<TokenSigner> signer) {
    const bool onToken = signer->hashesOnToken;
    auto holder = std::make_unique<Holder>(std::move(signer));
    if (EVP_PKEY_set_ex_data(key, holderIndex(), holder.get()) != 1)
        throw KeyError(KeyFailure::TokenFailure, "the token key cannot be bound to its public key");
    holder.release();  // the key owns it now (freeHolder)
    ENGINE* engine = tokenEngine(onToken);
    if (engine == nullptr || EVP_PKEY_set1_engine(key, engine) != 1) {
        ERR_clear_error();
        throw KeyError(KeyFailure::TokenFailure, "the token key cannot be given its signing method");
    }
}

// Swapping leaves this thread's slot empty, so each failure is handed over once.
std::optional<KeyError> takeTokenSignFailure() {
    std::optional<KeyError> failure;
    failure.swap(lastFailure);
    return failure;
}

// Maps a return value to a failure kind. All removal-like codes become TokenRemoved, which
// TokenKeyCache uses to tell a removed token from a logout.
KeyError tokenError(CK_RV rv, const std::string& tokenName, const std::string& what) {
    const std::string text = what + " (token \"" + tokenName + "\", " + ckrName(rv) + ")";
    switch (rv) {
        case CKR_DEVICE_REMOVED:
        case CKR_TOKEN_NOT_PRESENT:
        case CKR_SESSION_CLOSED:
        case CKR_SESSION_HANDLE_INVALID:
            return KeyError(KeyFailure::TokenRemoved, "the token \"" + tokenName + "\" was removed: " + text);
        case CKR_PIN_LOCKED:
            return KeyError(KeyFailure::PinLocked, "the PIN of the token \"" + tokenName + "\" is locked: " + text);
        case CKR_PIN_INCORRECT:
        case CKR_PIN_LEN_RANGE:
            return KeyError(KeyFailure::WrongPin, "the PIN is wrong: " + text);
        case CKR_MECHANISM_INVALID:
        case CKR_KEY_TYPE_INCONSISTENT:
            return KeyError(KeyFailure::MechanismUnsupported, "the token cannot sign with this key: " + text);
        default:
            return KeyError(KeyFailure::TokenFailure, text);
    }
}

}  // namespace zv::pki
