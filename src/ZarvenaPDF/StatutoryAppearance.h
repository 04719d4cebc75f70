#pragma once

// The statutory stamp: a rounded frame, the heading, the certificate's
// serial number, owner and validity, and optionally a logo at the left.

#include <cstddef>

#include "ZarvenaPDF/CAppearanceContent.h"
#include "contracts/PdfCore.h"

namespace zv::plugin {

inline constexpr std::size_t kFormatBufferSize = 512;

// The frame's content stream text for a field of width × height points,
// into buffer (kFormatBufferSize bytes, zero-terminated). False only
// without a buffer.
bool FormatBorderPath(float width, float height, char* buffer);

// Fills content with the stamp's entries for a field of width × height
// points; logoPath empty or null: no logo. Certificate texts come from the
// core. Always 1.
int BuildStatutoryAppearance(CAppearanceContent& content, zv::core::IPdfCore& core,
                             zv::core::CertificateHandle certificate, float width, float height, const char* logoPath);

}  // namespace zv::plugin
