#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pki/certificates/Certificate.h"
#include "zvlib/Export.h"

namespace zv::pki {

// How attribute types are written in a name's text.
enum class NameFormat {
    Oid,   // dotted object identifiers: "2.5.4.3=..."
    X500,  // X.500 keys ("CN", "O", "T", "G", "SN", "E", "S", "STREET", ...); the
           // Russian profile's identifiers as "ИНН", "ИНН ЮЛ", "ОГРН", "ОГРНИП",
           // "СНИЛС"; any other as "OID." + dotted identifier
};

// The subject's or issuer's name as text: relative names in encoded order
// joined by ", ", the values of a multi-valued one by " + " (by one space
// with noPlus), each as key "=" value. A value is quoted ("...", inner
// quotes doubled) when it is empty, starts or ends with a space, or holds
// one of , + = " < > # ; or a line break. Values that are not character
// strings are written as "#" and the hexadecimal of their DER.
ZV_EXPORT std::u16string nameText(const Certificate& certificate, NameOf which, NameFormat format, bool noPlus = false);

// The content octets of the certificate's serialNumber INTEGER, most
// significant first, as encoded (a leading zero octet kept).
ZV_EXPORT std::vector<std::uint8_t> serialNumberBytes(const Certificate& certificate);

}  // namespace zv::pki
