#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pki/tsp/TspClient.h"
#include "zvlib/Export.h"

namespace zv::pki::cades {

// Adds the signature-time-stamp attribute to signer 0 of a CAdES-BES message
// (CAdES-T): a token from the service whose imprint is the signer's GOST hash
// of the signature value. Returns the enhanced DER message. Throws
// CadesError (the time-stamp client's TSP_E_* code on its failures).
ZV_EXPORT std::vector<std::uint8_t> addSignatureTimeStamp(std::span<const std::uint8_t> message,
                                                          const tsp::TspService& service, const tsp::TspTrust& trust);

}  // namespace zv::pki::cades
