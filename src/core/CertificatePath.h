#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contracts/CoreDialogs.h"
#include "pki/certificates/Certificate.h"

namespace zv::core {

// The text of the worst problem among TrustStatus bits ("This certificate is
// OK." for none).
std::u16string trustStatusText(std::uint32_t status, std::int32_t language);

// The certificate's path as the viewer shows it: built now over the user's
// trust stores and `extraCertificates`, with online revocation of every
// element but the root (as a plain signature's check does), root first.
// Fills view.path, view.pathStatus and view.pathGood; a path that cannot be
// built is told as such. Throws only std::bad_alloc.
void describePath(const pki::Certificate& certificate, const std::vector<pki::Certificate>& extraCertificates,
                  std::int32_t language, dialogs::CertificateView& view);

}  // namespace zv::core
