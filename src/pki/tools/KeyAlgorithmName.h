#pragma once

#include <string>

namespace zv::pki {

// The name a user knows a public key algorithm by: "GOST R 34.10-2012 256",
// "GOST R 34.10-2012 512", "GOST R 34.10-2001", else OpenSSL's long name of
// the OID ("rsaEncryption"), else the dotted OID itself.
std::string keyAlgorithmName(const std::string& oid);

// Whether the OID is one of the GOST R 34.10 public key algorithms above.
bool isGostKeyAlgorithm(const std::string& oid);

}  // namespace zv::pki
