#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zvlib/Export.h"

namespace zv::pki {

// Where the certificate stores live.
//   user store root:  $ZVPDF_STORE, else $XDG_DATA_HOME/zarvena/store, else
//                     ~/.local/share/zarvena/store
//   machine root:     $ZVPDF_MACHINE_STORE, else /etc/zarvena/store; only its
//                     Root folder is used (trusted roots added for every user)
// System stores are the folders My, Root and CA below a root.
class ZV_EXPORT StoreLocation {
public:
    // The user's store root (absolute). Throws PkiError(ERROR_PATH_NOT_FOUND)
    // when no home folder can be found.
    static std::filesystem::path userRoot();
    static std::filesystem::path machineRoot();

    // "My", "Root" or "CA" for a system store name given in any letter case
    // (store names are case-insensitive); nullopt for any other name.
    static std::optional<std::string> canonicalName(std::string_view name);

    // The folder of the user's copies of private keys: <user root>/keys.
    static std::filesystem::path keyFolder();
    // The same, created (mode 0700) when missing. Throws PkiError.
    static std::filesystem::path createKeyFolder();

    // The folder of keys made for certificate requests, waiting for their
    // certificates: <user root>/requests.
    static std::filesystem::path requestFolder();
    // The same, created (mode 0700) when missing. Throws PkiError.
    static std::filesystem::path createRequestFolder();
};

}  // namespace zv::pki
