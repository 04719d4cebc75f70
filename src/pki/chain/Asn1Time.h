#pragma once

#include <openssl/asn1.h>

#include <ctime>
#include <optional>

namespace zv::pki::chain {

// Seconds since the epoch of an ASN.1 UTCTime/GeneralizedTime; empty when
// the value is absent or malformed.
std::optional<std::time_t> asn1ToTime(const ASN1_TIME* time);

// Whether revocation data issued at `thisUpdate` and valid until `nextUpdate`
// (absent: no limit) may be used to judge the time `at`: it must not come
// from the future (`now`), and must not have expired before `at`. Five
// minutes of clock skew are allowed both ways.
bool isCurrent(const ASN1_TIME* thisUpdate, const ASN1_TIME* nextUpdate, std::time_t at, std::time_t now);

}  // namespace zv::pki::chain
