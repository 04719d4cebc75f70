#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/appearance/StampTemplate.h"
#include "host/plugins/HostDictionary.h"
#include "zvlib/Export.h"

namespace zv::host {

// The facts of the signer's DER certificate (read with OpenSSL: the host
// library stays free of the PKI library) with the signing time (shown
// in the local zone) and the signature's reason and location. Throws
// TemplateError when the bytes are not one certificate.
ZV_EXPORT SignerFacts signerFacts(std::span<const std::uint8_t> certificate, std::time_t signingTime,
                                  const std::u16string& reason, const std::u16string& location);

// What the sign script hands on for an appearance named by a template.
struct TemplatedAppearance {
    std::unique_ptr<ZvDict_> custom;  // the handler's "oCustomAppearance"
    TemplateFrame frame;              // the widget's colours and border
};

// The template <name> laid out for a field of width x height points on a
// page turned by rotation (the handler's own space), its placeholders
// filled. Throws TemplateError (unknown or malformed template, a picture
// that is not there, an unreadable certificate).
ZV_EXPORT TemplatedAppearance templatedAppearance(const std::string& name, const SignerFacts& facts, double width,
                                                  double height, int rotation);

}  // namespace zv::host
