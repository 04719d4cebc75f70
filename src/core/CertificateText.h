#pragma once

#include <string>
#include <string_view>

#include "pki/certificates/Certificate.h"

namespace zv::core {

// The Russian lines that describe a signer's certificate in the statutory
// signature appearance, by field name (exact, case-sensitive):
//   "CN"              "Владелец: " + the owner
//   "DN"              "Субъект: " + the subject in X.500 form (no plus-joined values),
//                     "<BAD_DNAME>" for an empty name
//   "ValidityPeriod"  "Действителен: с DD.MM.YYYY до DD.MM.YYYY" (UTC dates)
//   "Issuer"          "Поставщик: " + the issuer's simple display name
//   "SerialNumber"    "Сертификат: " + the serial number in upper-case hexadecimal
// The owner of a legal entity's certificate (legal-entity INN of 10
// characters, or an INN of 12 beginning with "00"; OGRN present; no OGRNIP)
// with surname and given name is "surname given-name", preceded by the
// organisation, a line break, the title and a space when bShowFullCompanyInfo
// is 1; any other owner is the subject's simple display name.
// False for any other field name, with `text` untouched.
bool certificateText(const pki::Certificate& certificate, std::string_view field, std::u16string& text);

// A subject value as the owner rule reads it from the OID-form rendering:
// after the first "<oid>=" up to the next comma (a quoted value holding a
// comma is cut there too); empty when the OID is not there.
std::u16string subjectValue(const std::u16string& oidForm, std::string_view oid);

}  // namespace zv::core
