/*
 * Maps each KeyFailure to a distinct Windows error code, and the KeyError constructor stores that
 * code.
 */
#include "pki/keys/KeyError.h"

#include "zvlib/WinError.h"

namespace zv::pki {

std::uint32_t keyFailureCode(KeyFailure failure) {
    using namespace Zarvena::win;
    switch (failure) {
        case KeyFailure::NoKeyLink:
            return CRYPT_E_NO_KEY_PROPERTY;
        case KeyFailure::BadKeyLink:
            return NTE_BAD_KEYSET_PARAM;
        case KeyFailure::KeyFileMissing:
            return NTE_BAD_KEYSET;
        case KeyFailure::KeyFileUnreadable:
            return E_ACCESSDENIED;
        case KeyFailure::BadKeyFile:
            return NTE_KEYSET_ENTRY_BAD;
        case KeyFailure::PinRequired:
            return NTE_SILENT_CONTEXT;
        case KeyFailure::PromptRefused:
            // ERROR_CANCELLED is a Win32 code, so it is converted to HRESULT form like the other
            // codes.
            return hresultFromWin32(ERROR_CANCELLED);
        case KeyFailure::WrongPin:
            return SCARD_W_WRONG_CHV;
        case KeyFailure::KeyMismatch:
            return NTE_BAD_PUBLIC_KEY;
        case KeyFailure::TokenModuleMissing:
            return NTE_PROV_DLL_NOT_FOUND;
        case KeyFailure::TokenAbsent:
            return SCARD_E_NO_SMARTCARD;
        case KeyFailure::TokenRemoved:
            return SCARD_W_REMOVED_CARD;
        case KeyFailure::TokenKeyMissing:
            return SCARD_E_NO_KEY_CONTAINER;
        case KeyFailure::PinLocked:
            return SCARD_W_CHV_BLOCKED;
        case KeyFailure::MechanismUnsupported:
            return NTE_BAD_ALGID;
        case KeyFailure::TokenFailure:
            return SCARD_F_INTERNAL_ERROR;
    }
    // Reached only for a value outside the enumerators; it gives a generic failure.
    return NTE_FAIL;
}

}  // namespace zv::pki
