// The deprecated ENGINE calls live in this file only: the GOST engine is the
// one way OpenSSL 3.0 reaches GOST keys and time-stamp requests here.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "pki/openssl/GostEngine.h"

#include <openssl/crypto.h>
#include <openssl/engine.h>

#include "pki/openssl/OpenSslError.h"

namespace zv::pki {
namespace {

struct EngineHolder {
    ENGINE* engine;
    ~EngineHolder() {
        if (engine != nullptr) {
            ENGINE_finish(engine);
            ENGINE_free(engine);
        }
    }
};

ENGINE* loadEngine() {
    ENGINE_load_builtin_engines();
    ENGINE* e = ENGINE_by_id("gost");
    if (e == nullptr) throw OpenSslError("the GOST engine is not installed");
    if (ENGINE_init(e) != 1) {
        ENGINE_free(e);
        throw OpenSslError("the GOST engine cannot be initialised");
    }
    if (ENGINE_set_default(e, ENGINE_METHOD_ALL & ~ENGINE_METHOD_RAND) != 1) {
        ENGINE_finish(e);
        ENGINE_free(e);
        throw OpenSslError("the GOST engine cannot be made the default");
    }
    return e;
}

}  // namespace

ENGINE* gostEngine() {
    // Configuration is ours, not the user's: a second load of the engine's
    // configuration in one process fails. OpenSSL registers its own exit
    // cleanup here, before the holder exists, so the holder is destroyed
    // first and finishes the engine while OpenSSL is still alive.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    static EngineHolder holder{loadEngine()};
    return holder.engine;
}

}  // namespace zv::pki
