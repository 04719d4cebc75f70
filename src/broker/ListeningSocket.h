#pragma once

#include <filesystem>
#include <string>

#include "zvlib/UniqueFd.h"

namespace zv::broker {

// The server end of a channel: a stream socket bound at `path` and
// listening. Binding fails when the path already exists, so a second broker
// for the same channel cannot start; only a stale socket of this user (one
// that refuses connections: its broker was killed) is replaced. Invalid on
// failure, with the reason in `error`.
Zarvena::UniqueFd listenAt(const std::filesystem::path& path, std::string* error);

}  // namespace zv::broker
