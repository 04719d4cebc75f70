#pragma once

#include <cstdint>
#include <vector>

#include "contracts/CoreDialogs.h"
#include "pki/certificates/Certificate.h"

namespace zv::core {

// What the certificate viewer shows of `certificate`: its subject's display
// name as the title, the general and detail fields, and its path built
// with `extraCertificates` besides the user's stores, checked for revocation
// online (see describePath). Texts in `language` (0 English, 1 Russian).
// A certificate that cannot be read is shown as such; throws only
// std::bad_alloc.
dialogs::CertificateView describeCertificate(const pki::Certificate& certificate,
                                             const std::vector<pki::Certificate>& extraCertificates,
                                             std::int32_t language);

// "Show Certificate..." of the signature properties: `count` DER
// certificates one after another in `bytes`, their lengths in `lengths`.
// The view of the first, the others helping build its path; otherwise:
//   count 0                        {MsgCertificateNotFound, 0}
//   null bytes or lengths          {0, 0}: nothing to show, nothing to tell
//   one that cannot be decoded     {MsgCertificateIncorrect, the decoder's code}
//   out of memory                  {MsgMemory, E_OUTOFMEMORY}
dialogs::Shown<dialogs::CertificateView> describeEncodedCertificates(const std::uint8_t* bytes,
                                                                     const std::uint32_t* lengths, std::uint32_t count,
                                                                     std::int32_t language);

}  // namespace zv::core
