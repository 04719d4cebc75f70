#pragma once

// The GOST values of PKCS #11 that p11-kit's header lacks: the TC 26 vendor
// extensions for GOST R 34.10-2012 with 512-bit keys and the 2012 digests.
// Shared by the token key layer and the test token module in tools/testtoken.

#include <p11-kit/pkcs11.h>

namespace zv::pki::p11 {

constexpr CK_ULONG vendorRuTeam = 0xD4321000UL;  // NSSCK_VENDOR_PKCS11_RU_TEAM

constexpr CK_KEY_TYPE keyGost512 = vendorRuTeam | 0x003;              // CKK_GOSTR3410_512
constexpr CK_MECHANISM_TYPE mechGost512 = vendorRuTeam | 0x006;       // CKM_GOSTR3410_512
constexpr CK_MECHANISM_TYPE mechGost12_256 = vendorRuTeam | 0x008;    // CKM_GOSTR3410_WITH_GOSTR3411_12_256
constexpr CK_MECHANISM_TYPE mechGost12_512 = vendorRuTeam | 0x009;    // CKM_GOSTR3410_WITH_GOSTR3411_12_512
constexpr CK_MECHANISM_TYPE mechDigest12_256 = vendorRuTeam | 0x012;  // CKM_GOSTR3411_12_256
constexpr CK_MECHANISM_TYPE mechDigest12_512 = vendorRuTeam | 0x013;  // CKM_GOSTR3411_12_512

}  // namespace zv::pki::p11
