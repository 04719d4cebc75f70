/*
 * Maps a public key algorithm OID to a display name, checking the fixed GOST names before
 * OpenSSL's object table.
 */
#include "pki/tools/KeyAlgorithmName.h"

#include <openssl/err.h>
#include <openssl/objects.h>

namespace zv::pki {

std::string keyAlgorithmName(const std::string& oid) {
    if (oid == "1.2.643.7.1.1.1.1") return "GOST R 34.10-2012 256";
    if (oid == "1.2.643.7.1.1.1.2") return "GOST R 34.10-2012 512";
    if (oid == "1.2.643.2.2.19") return "GOST R 34.10-2001";
    const int nid = OBJ_txt2nid(oid.c_str());
    // Clears anything the lookup of an unknown OID leaves in OpenSSL's error queue.
    ERR_clear_error();
    const char* name = nid == NID_undef ? nullptr : OBJ_nid2ln(nid);
    return name != nullptr ? name : oid;
}

bool isGostKeyAlgorithm(const std::string& oid) {
    return oid == "1.2.643.7.1.1.1.1" || oid == "1.2.643.7.1.1.1.2" || oid == "1.2.643.2.2.19";
}

}  // namespace zv::pki
