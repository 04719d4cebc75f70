#pragma once

#include <string>
#include <string_view>

#include "zvlib/Export.h"

namespace zv::pki {

// A key on a token, named by a "pkcs11:" URI (RFC 7512): the token by label
// and/or serial, the key by CKA_ID; the module by the query's module-path
// or module-name. Values are %-decoded bytes. Attributes the key layer does
// not use (object, type, manufacturer, ...) are accepted and ignored.
struct ZV_EXPORT TokenUri {
    std::string token;   // CKA label of the token ("token=")
    std::string serial;  // serial number of the token ("serial=")
    std::string id;      // CKA_ID of the key and its certificate ("id=")
    std::string object;  // CKA_LABEL ("object="), informative
    std::string modulePath;
    std::string moduleName;

    static bool isTokenLink(std::string_view link);
    // Throws KeyError(BadKeyLink) for a link that is not a pkcs11: URI with
    // an id and a token label or serial.
    static TokenUri parse(std::string_view link);
    // The link, with type=private and every value %-encoded where needed.
    std::string format() const;
};

}  // namespace zv::pki
