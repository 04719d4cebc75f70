#pragma once

// Test PKI files as bytes and CMS messages decoded for a look inside.

#include <openssl/cms.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/TestPki.h"

namespace testsupport {

inline std::vector<std::uint8_t> pkiBytes(const std::string& name) {
    const std::string s = TestPki::read(name);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;

// Null when the bytes are not a CMS message.
inline CmsPtr decodeCms(const std::vector<std::uint8_t>& der) {
    const unsigned char* p = der.data();
    return CmsPtr(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
}

inline CMS_SignerInfo* signer0(CMS_ContentInfo* cms) { return sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0); }

}  // namespace testsupport
