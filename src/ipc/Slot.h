#pragma once

#include "ipc/WireFormat.h"

namespace zv::ipc {

// One value position of a message: the tag it must carry, and the null tag
// that may stand in its place (none when `nullTag` equals `tag`).
struct Slot {
    Tag tag;
    Tag nullTag;

    friend constexpr bool operator==(const Slot&, const Slot&) = default;
};

// The slots the operation list names.
namespace slot {
inline constexpr Slot Integer{Tag::Integer, Tag::Integer};
inline constexpr Slot Number{Tag::ULong, Tag::ULong};
inline constexpr Slot Handle{Tag::Handle, Tag::Handle};
inline constexpr Slot String{Tag::String, Tag::String};
inline constexpr Slot StringOrNull{Tag::String, Tag::NullString};
inline constexpr Slot Wide{Tag::WideString, Tag::WideString};
inline constexpr Slot WideOrNull{Tag::WideString, Tag::NullWideString};
inline constexpr Slot Bytes{Tag::Bytes, Tag::Bytes};
inline constexpr Slot BytesOrNull{Tag::Bytes, Tag::NullBytes};
}  // namespace slot

}  // namespace zv::ipc
