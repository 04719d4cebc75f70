#pragma once

#include <cstdint>

#include "contracts/PdfCore.h"
#include "zvlib/CBlob.h"

// The certificate operations of the core interface. None of them throws.
namespace zv::core {

// Appends the encoding of every listed certificate to `certificates` and its
// length (32-bit little-endian) to `lengths`. 0, or message code 114 with the
// system error when the "My" store cannot be opened.
std::uint32_t exportCertificates(Zarvena::CBlob* certificates, Zarvena::CBlob* lengths, std::int32_t* messageCode);

// Builds the certificate's chain now over the user's trust stores (no
// revocation) and assigns the elements' encodings, signer first, and their
// lengths (32-bit little-endian). Both stay as they were when no chain can be
// built. Always true.
bool certificateChain(CertificateHandle certificate, Zarvena::CBlob* certificates, Zarvena::CBlob* lengths);

// Null buffer: writes the encoding's length. Otherwise copies the encoding
// only when *length equals it; false (nothing copied) for any other length.
bool encodedCertificate(CertificateHandle certificate, std::uint8_t* buffer, std::uint32_t* length);

// Decodes the bytes (false when they are not one certificate) and looks for
// the same certificate in the user's "My" store (read-only, must exist): the
// store's certificate (which carries its key link) when found, else the
// decoded one. The store is handed out when it opened.
bool findCertificate(const Zarvena::CBlob& encoded, StoreHandle* store, CertificateHandle* certificate);

}  // namespace zv::core
