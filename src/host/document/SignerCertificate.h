#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv::host {

// What the host learns from a signature's CMS message before it hands the
// message to the handler.
struct SignerCertificate {
    std::vector<std::uint8_t> der;  // empty when the message does not carry it
    std::u16string displayName;     // the signer's simple display name

    // der: the DER message. Throws HostError(ERROR_INVALID_DATA) when it is
    // not a signed CMS message.
    static SignerCertificate fromCms(const std::string& der);
};

}  // namespace zv::host
