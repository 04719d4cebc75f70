#pragma once

#include <cstddef>
#include <cstdint>

#include "contracts/CoreDialogs.h"

namespace zv::core {

// "Show Timestamp..." of the signature properties: the fields of the RFC
// 3161 token (time in UTC, authority, policy, serial number, hash
// algorithm, accuracy and nonce when present) and the view of the
// authority's certificate when the token carries it (the token's other
// certificates helping build its path). Otherwise:
//   null or empty token             {MsgTimestampIncorrect, TSP_E_NO_STAMP}
//   a token that cannot be parsed   {MsgTimestampIncorrect, TSP_E_BAD_TOKEN}
//   out of memory                   {MsgMemory, E_OUTOFMEMORY}
dialogs::Shown<dialogs::TimestampView> describeTimestamp(const std::uint8_t* token, std::size_t length,
                                                         std::int32_t language);

}  // namespace zv::core
