/*
 * Builds the statutory stamp as a list of appearance entries: an optional logo at the left, a
 * fixed heading, three certificate lines fetched from the core, and a rounded frame drawn as a raw
 * content stream. All texts are converted to CP1251 before they become text entries.
 * FormatBorderPath writes the frame's stream text into a fixed, zero-terminated buffer, which
 * BuildStatutoryAppearance then adds as a special stream entry. Positions are fractions of the
 * field's width and height, so the stamp scales with the field.
 */
#include "ZarvenaPDF/StatutoryAppearance.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ZarvenaPDF/PdfNumber.h"
#include "zvlib/TextCodec.h"

namespace zv::plugin {
namespace {

// The heading is kept as UTF-16 and converted to CP1251 only when the entry is added, the same way
// as the certificate lines.
constexpr char16_t kHeading[] = u"     ДОКУМЕНТ ПОДПИСАН\nЭЛЕКТРОННОЙ ПОДПИСЬЮ";

// Asks the core for one named text of the certificate into a wide proxy and converts it to CP1251,
// so it matches the heading's encoding in the same appearance.
std::string certificateText(zv::core::IPdfCore& core, zv::core::CertificateHandle certificate, const char* kind) {
    Zarvena::CWStringProxy text;
    core.GetCertificateText(certificate, Zarvena::CStringProxy(kind), &text);
    return Zarvena::text::utf16ToCp1251(text.str());
}

}  // namespace

bool FormatBorderPath(float width, float height, char* buffer) {
    if (buffer == nullptr) return false;
    // The far edges sit 2 points in from the field's size, mirroring the near edges at 2. A 100 ×
    // 50 field gets its corners at (2,2) and (98,48), and the straight runs stop 10 points short
    // of each corner.
    const double w = static_cast<double>(width) - 2;
    const double h = static_cast<double>(height) - 2;
    auto pair = [](double x, double y) { return fixed4(x) + ' ' + fixed4(y); };
    // A rectangle inset by 2 points, its corners rounded over 10 points with
    // the corner itself as the control point.
    const std::string path = "q\n" + std::to_string(2) + " w\n0.0 0.0 0.0 RG\n" + pair(2, 12) + " m\n" +
                             pair(2, h - 10) + " l\n" + pair(2, h) + ' ' + pair(12, h) + " v\n" + pair(w - 10, h) +
                             " l\n" + pair(w, h) + ' ' + pair(w, h - 10) + " v\n" + pair(w, 12) + " l\n" + pair(w, 2) +
                             ' ' + pair(w - 10, 2) + " v\n" + pair(12, 2) + " l\n" + pair(2, 2) + ' ' + pair(2, 12) +
                             " v\nS\nQ";
    // The whole buffer is zeroed and the copy is cut at kFormatBufferSize - 1 bytes, so even a
    // path that is too long leaves a terminating zero; the caller must supply kFormatBufferSize
    // bytes.
    std::memset(buffer, 0, kFormatBufferSize);
    std::memcpy(buffer, path.data(), std::min(path.size(), kFormatBufferSize - 1));
    return true;
}

int BuildStatutoryAppearance(CAppearanceContent& content, zv::core::IPdfCore& core,
                             zv::core::CertificateHandle certificate, float width, float height, const char* logoPath) {
    const float W = width;
    const float H = height;
    const auto iW = static_cast<std::int32_t>(W);
    const auto iH = static_cast<std::int32_t>(H);
    // The heading's top sits a tenth of the height below the top edge: for H = 50 it is 50 - 5 =
    // 45.
    const std::int32_t headingTop = iH - iH / 10;

    // Without a logo the heading starts a fifth of the width in. With one, the logo spans from
    // W/25 to W*0.25-3 and the heading moves to W*0.25; for W = 200 that is 40 without a logo and
    // 50 with one.
    std::int32_t headingLeft = static_cast<std::int32_t>(W / 5);
    if (logoPath != nullptr && logoPath[0] != '\0') {
        content.AddSpecialEntry(logoPath, static_cast<std::int32_t>(W / 25), headingTop,
                                static_cast<std::int32_t>(W * 0.25f - 3), static_cast<std::int32_t>(H * 0.5f + 3), 0,
                                SpecialImage);
        headingLeft = static_cast<std::int32_t>(W * 0.25f);
    }
    content.AddTextEntry(Zarvena::text::utf16ToCp1251(kHeading), headingLeft, headingTop,
                         static_cast<std::int32_t>(W - W / 10), static_cast<std::int32_t>(H * 3 / 5), -1);

    // Serial number, owner name and validity period go on three lines of one text entry, in this
    // order, starting at half the height.
    const std::string lines = certificateText(core, certificate, "SerialNumber") + "\n" +
                              certificateText(core, certificate, "CN") + "\n" +
                              certificateText(core, certificate, "ValidityPeriod");
    content.AddTextEntry(lines, iW / 20, static_cast<std::int32_t>(H * 0.5f), static_cast<std::int32_t>(W - W / 20),
                         iH / 6, -1);

    // The frame buffer lives on this stack frame and is zero-initialised, so the entry sees a
    // terminated string even if formatting were skipped.
    char frame[kFormatBufferSize] = {};
    FormatBorderPath(W, H, frame);
    // The frame entry spans the whole field, from 0 to iW across and from 0 to iH up.
    content.AddSpecialEntry(frame, 0, iH, iW, 0, 0, SpecialStream);
    return 1;
}

}  // namespace zv::plugin
