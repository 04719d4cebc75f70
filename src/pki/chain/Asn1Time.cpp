/*
 * Converts ASN.1 times to seconds since the epoch and decides whether revocation data is current,
 * allowing kClockSkew seconds of clock difference.
 */
#include "pki/chain/Asn1Time.h"

namespace zv::pki::chain {
namespace {

constexpr std::time_t kClockSkew = 5 * 60;

}  // namespace

std::optional<std::time_t> asn1ToTime(const ASN1_TIME* time) {
    if (time == nullptr) return std::nullopt;
    std::tm tm{};
    if (ASN1_TIME_to_tm(time, &tm) != 1) return std::nullopt;
    // timegm reads the broken-down time as UTC, not local time.
    const std::time_t t = timegm(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

bool isCurrent(const ASN1_TIME* thisUpdate, const ASN1_TIME* nextUpdate, std::time_t at, std::time_t now) {
    const auto issued = asn1ToTime(thisUpdate);
    if (!issued || *issued > now + kClockSkew) return false;
    if (nextUpdate == nullptr) return true;
    const auto expires = asn1ToTime(nextUpdate);
    // A nextUpdate earlier than thisUpdate is refused. With the skew, a check time up to 299
    // seconds past nextUpdate still counts.
    return expires && *expires >= *issued && *expires + kClockSkew >= at;
}

}  // namespace zv::pki::chain
