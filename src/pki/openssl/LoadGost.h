#pragma once

namespace zv::pki {

// Makes sure the GOST engine is loaded before GOST keys are touched. Throws
// PkiError(NTE_PROV_DLL_NOT_FOUND) with OpenSSL's text when it cannot be.
void loadGost();

}  // namespace zv::pki
