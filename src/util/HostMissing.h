#pragma once

#include <string>

#include "batch/HostDetection.h"

namespace zv::util {

// What zvpdfutil prints when the PDF host is not installed: that the host
// library and the plug-in are needed, the folder they were looked for in
// (or that there is no installation record), and that ZVPDF_INSTALL_DIR
// can name the installation folder. Lines end in "\n"; the first begins
// with "Exception: ".
std::string hostMissingMessage(const batch::HostSearch& search);

}  // namespace zv::util
