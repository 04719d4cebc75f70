#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::testsvc {

// The certificate database of "openssl ca" (index.txt): one line per issued
// certificate, tab-separated: status (V valid, R revoked, E expired),
// expiry time, revocation time[,reason], serial (hex), file, subject.
class CaIndex {
public:
    struct Entry {
        char status = 'V';
        std::string revocationTime;  // YYMMDDHHMMSSZ, empty unless revoked
        std::string reason;          // the reason name openssl ca wrote, may be empty
        std::string serial;          // upper-case hex without leading zeros
    };

    // Throws std::runtime_error on a line that is not in that format.
    static CaIndex parse(std::string_view text);

    // The entry of that serial number (hex, any case, leading zeros allowed).
    std::optional<Entry> find(std::string_view serialHex) const;

    // CRLReason code of a reason name as openssl ca writes it; -1 when the
    // entry names no reason, 0 (unspecified) for a name it does not know.
    static int reasonCode(std::string_view reason);

    static std::string normalizeSerial(std::string_view hex);

private:
    std::vector<Entry> entries_;
};

}  // namespace zv::testsvc
