#pragma once

#include <openssl/crypto.h>

#include "pki/GostEngine.h"

// Loads the GOST engine into the test process for in-process GOST work
// (certificate purposes, CRL signatures). OpenSSL is initialised first so
// its exit-time cleanup runs after the engine is released, not before.
inline void loadGostForTests() {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    zv::pki::gostEngine();
}
