#pragma once

#include <filesystem>

#include "host/appearance/StampTemplate.h"
#include "zvlib/Export.h"

namespace zv::host {

// Made-up facts for a preview: no certificate is at hand.
ZV_EXPORT SignerFacts sampleFacts();

// A one-page PDF showing the template's stamp for a field of width x height
// points on a white margin, laid out by the appearance service exactly as
// for a signature (texts, picture, the widget's frame), the handler's own
// fields shown with sample values. A statutory template is drawn by the
// signature handler alone and has no preview: TemplateError. Throws
// TemplateError or HostError.
ZV_EXPORT void writeTemplatePreview(const StampTemplate& stamp, double width, double height,
                                    const std::filesystem::path& pdf);

// pdf's page as a PNG file, rendered by pdftoppm at 144 dpi. Throws
// TemplateError when pdftoppm fails or cannot be run.
ZV_EXPORT void renderPreview(const std::filesystem::path& pdf, const std::filesystem::path& png);

}  // namespace zv::host
