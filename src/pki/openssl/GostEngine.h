#pragma once

#include "zvlib/Export.h"

typedef struct engine_st ENGINE;

namespace zv::pki {

// Loads and initialises OpenSSL's GOST engine once per process, without the
// user's OPENSSL_CONF, and makes it the default for its algorithms so the
// legacy getters (EVP_get_digestbynid, EVP_get_digestbyname) see them.
// Throws OpenSslError when the engine is not available. Thread-safe.
ZV_EXPORT ENGINE* gostEngine();

}  // namespace zv::pki
