#pragma once

#include <cstdint>
#include <vector>

#include "contracts/CoreDialogs.h"
#include "pki/certificates/Certificate.h"

namespace zv::core {

// The viewer's "General" fields of a (non-null) certificate: subject,
// issuer, validity, serial number, key and signature algorithms, the
// qualified profile's INN, legal-entity INN, OGRN, OGRNIP and SNILS and the
// key usage when present. A field that cannot be read says so.
std::vector<dialogs::Field> generalFields(const pki::Certificate& certificate, std::int32_t language);

// The "Details": every field of the certificate, then every extension by
// name (its OID when OpenSSL has none), marked when critical, with its value
// as OpenSSL prints it or in hexadecimal.
std::vector<dialogs::Field> detailFields(const pki::Certificate& certificate, std::int32_t language);

}  // namespace zv::core
