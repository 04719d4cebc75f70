/*
 * Converts between seconds since the epoch and GeneralizedTime text. fromGeneralizedTime checks
 * the digits and ranges, timegm turns the fields into a UTC instant, and fromUnix stores it. The
 * formatter renders the seconds back as UTC or local fields. utcToLocal only flips the flag; the
 * instant itself stays the same.
 */
#include "zvlib/CDateTime.h"

#include <cctype>
#include <cstdio>

namespace Zarvena {

CDateTime CDateTime::fromUnix(std::int64_t seconds, std::uint32_t microseconds) {
    CDateTime t;
    t.seconds_ = seconds;
    // Whole seconds in the micro part are dropped, not carried: 1500000 becomes 500000.
    t.micro_ = microseconds % 1000000u;
    t.utc_ = true;
    return t;
}

std::optional<CDateTime> CDateTime::fromGeneralizedTime(const std::string& text) {
    if (text.size() < 15 || text.back() != 'Z') return std::nullopt;
    for (std::size_t i = 0; i < 14; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    auto num = [&](std::size_t pos, std::size_t len) { return std::stoi(text.substr(pos, len)); };
    std::tm tm{};
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(4, 2) - 1;
    tm.tm_mday = num(6, 2);
    tm.tm_hour = num(8, 2);
    tm.tm_min = num(10, 2);
    tm.tm_sec = num(12, 2);
    // Only field ranges are checked, so a day such as the 31st of February is not rejected here.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 60)
        return std::nullopt;

    std::uint32_t micro = 0;
    const std::size_t rest = text.size() - 1;  // index of 'Z'
    if (rest > 14) {
        if (text[14] != '.' || rest - 15 == 0 || rest - 15 > 6) return std::nullopt;
        // Digits scale down from tenths: ".25" gives 2*100000 + 5*10000 = 250000 microseconds.
        std::uint32_t scale = 100000;
        for (std::size_t i = 15; i < rest; ++i, scale /= 10) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
            micro += static_cast<std::uint32_t>(text[i] - '0') * scale;
        }
    }
    return fromUnix(static_cast<std::int64_t>(timegm(&tm)), micro);
}

CDateTime CDateTime::utcToLocal() const {
    CDateTime t = *this;
    t.utc_ = false;
    return t;
}

std::string CDateTime::getGeneralizedTimeTrimMicroseconds() const {
    const std::time_t secs = static_cast<std::time_t>(seconds_);
    std::tm tm{};
    // The flag picks both the breakdown and the trailing "Z", so a local time prints without a
    // zone mark.
    if (utc_) {
        gmtime_r(&secs, &tm);
    } else {
        localtime_r(&secs, &tm);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%s", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, utc_ ? "Z" : "");
    return buf;
}

}  // namespace Zarvena
