#pragma once

#include <filesystem>

#include "registry/RegistryTypes.h"
#include "zvlib/Export.h"

namespace zv::registry {

// The hive's file, resolved from the environment at each call so that a
// changed variable takes effect at the next open:
//   current user: $ZVPDF_USER_HIVE, else $XDG_CONFIG_HOME/zarvena/user.db,
//                 else ~/.config/zarvena/user.db
//   machine:      $ZVPDF_MACHINE_HIVE, else /etc/zarvena/machine.db
ZV_EXPORT std::filesystem::path hivePath(HiveId hive);

// The product's folder of the user's configuration: $XDG_CONFIG_HOME/zarvena,
// else ~/.config/zarvena.
ZV_EXPORT std::filesystem::path userConfigFolder();

}  // namespace zv::registry
