#pragma once

// Puts signer 0's unsigned attributes of an encoded CMS message into a given
// order. OpenSSL writes every SET OF sorted by encoding, which would scatter
// the CAdES-X Long attributes by size; CMS lets unsigned attributes keep
// their order (they are not signed), and the form is defined with an order.

#include <cstdint>
#include <vector>

#include "pki/cades/Der.h"

namespace zv::pki::cades {

// `order` holds the whole DER of every unsigned attribute of signer 0 (the
// first SignerInfo of the encoding), each once. The attributes are rewritten
// in place, so no length changes. Throws CadesError(NTE_FAIL) when the
// message's attributes are not exactly those.
void orderUnsignedAttributes(std::vector<std::uint8_t>& message, const std::vector<der::Bytes>& order);

}  // namespace zv::pki::cades
