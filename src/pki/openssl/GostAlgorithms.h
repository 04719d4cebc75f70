#pragma once

#include <string_view>

#include "zvlib/Export.h"

namespace zv::pki {

// The digest a GOST public key signs with:
//   "1.2.643.2.2.19"     (GOST R 34.10-2001)            -> "1.2.643.2.2.9"     (GOST R 34.11-94)
//   "1.2.643.7.1.1.1.1"  (GOST R 34.10-2012, 256 bits)  -> "1.2.643.7.1.1.2.2" (GOST R 34.11-2012, 256 bits)
//   "1.2.643.7.1.1.1.2"  (GOST R 34.10-2012, 512 bits)  -> "1.2.643.7.1.1.2.3" (GOST R 34.11-2012, 512 bits)
// The comparison is exact; any other algorithm gives null (refused). The
// result points to a static text.
ZV_EXPORT const char* gostDigestOid(std::string_view publicKeyOid);

}  // namespace zv::pki
