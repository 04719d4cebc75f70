#pragma once

namespace zv::host {

// The smallest signature stamp a reader can still make out, in points as
// the page is shown (rotation applied). The viewer's placement and the
// host's check of a script's box both keep to it.
inline constexpr double kMinStampWidth = 36;
inline constexpr double kMinStampHeight = 18;

}  // namespace zv::host
