/*
 * Wraps the one-time engine load, turning OpenSSL's failure into the PKI layer's result code.
 */
#include "pki/openssl/LoadGost.h"

#include "pki/PkiError.h"
#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslError.h"
#include "zvlib/WinError.h"

namespace zv::pki {

void loadGost() {
    try {
        gostEngine();
    } catch (const OpenSslError& e) {
        throw PkiError(Zarvena::win::NTE_PROV_DLL_NOT_FOUND, e.what());
    }
}

}  // namespace zv::pki
