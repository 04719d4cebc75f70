#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "zvlib/Export.h"

namespace Zarvena {

// A calendar time with microseconds, either in UTC or in the local zone.
class ZV_EXPORT CDateTime {
public:
    CDateTime() = default;

    // UTC instant from seconds since the epoch.
    static CDateTime fromUnix(std::int64_t seconds, std::uint32_t microseconds = 0);
    // Parses "YYYYMMDDHHMMSS[.f{1,6}]Z", the form RFC 3161 tokens carry.
    static std::optional<CDateTime> fromGeneralizedTime(const std::string& text);

    // The same instant in the local time zone; a local time is returned as is.
    CDateTime utcToLocal() const;
    // "YYYYMMDDHHMMSS", followed by "Z" for a UTC time; fractions dropped.
    std::string getGeneralizedTimeTrimMicroseconds() const;

    std::int64_t unixSeconds() const { return seconds_; }
    std::uint32_t microseconds() const { return micro_; }
    bool isUtc() const { return utc_; }

private:
    std::int64_t seconds_ = 0;
    std::uint32_t micro_ = 0;
    bool utc_ = true;
};

}  // namespace Zarvena
