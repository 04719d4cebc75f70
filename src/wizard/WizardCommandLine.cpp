/*
 * Supplies the batch wizard's help text and hands it, with the program name, to the shared
 * zv::answerHelpOrVersion. That routine decides which answer is printed and which status is
 * returned. This file only fixes the wording.
 */
#include "wizard/WizardCommandLine.h"

#include "zvlib/ProductVersion.h"

namespace zv::wizard {
namespace {

// Printed as it stands. The environment variables and exit status it lists are not tied to the
// code that reads them, so they must be kept in step by hand.
constexpr const char* kHelp =
    "Usage: zvpdfwizard\n"
    "       zvpdfwizard --help | --version\n"
    "\n"
    "The batch wizard: signs every PDF document of a folder, or verifies their\n"
    "signatures, step by step in a window; the settings chosen are kept for the\n"
    "next run. It needs the product's PDF host (libzvpdfhost.so with the plug-in\n"
    "ZarvenaPDF.so); without it a message says so. zvpdfutil does the same work\n"
    "from the command line.\n"
    "\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n"
    "Qt's own options (such as -platform NAME) are taken too.\n"
    "\n"
    "Environment:\n"
    "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM  where the window is shown\n"
    "  ZVPDF_INSTALL_DIR   the installation folder (else the installation record)\n"
    "  ZVPDF_MACHINE_HIVE, ZVPDF_USER_HIVE  the settings hives\n"
    "  ZVPDF_STORE         the certificate store\n"
    "  ZVPDF_TSP_USER, ZVPDF_TSP_PASSWORD, ZVPDF_NETWORK_TIMEOUT\n"
    "                      the time-stamp service's credentials; network time-out\n"
    "  XDG_STATE_HOME      the report folder by default: $XDG_STATE_HOME/zarvena/logs\n"
    "\n"
    "Exit status: 0 (also when the PDF host is missing: the message tells it).\n";

}  // namespace

std::optional<int> answerHelpOrVersion(int argc, const char* const* argv, std::ostream& out) {
    return zv::answerHelpOrVersion(argc, argv, out, "zvpdfwizard", kHelp);
}

}  // namespace zv::wizard
