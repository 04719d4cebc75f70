/*
 * Answers --help (or -h) and --version for the viewer by handing argv, the output stream, the
 * program name and the viewer's help text to a shared product helper, which does the scanning and
 * printing.
 */
#include "viewer/ViewerCommandLine.h"

#include "zvlib/ProductVersion.h"

namespace zv::viewer {
namespace {

// Printed whole for --help, with the usage lines, the options, the environment variables and the
// exit statuses; it stays in the anonymous namespace, so only the forwarding function below uses
// it.
constexpr const char* kHelp =
    "Usage: zvpdfviewer [--protected] [FILE]\n"
    "       zvpdfviewer --help | --version\n"
    "\n"
    "Shows a PDF document, signs it and validates its signatures through the\n"
    "product's signature plug-in.\n"
    "\n"
    "  FILE          the PDF document to open\n"
    "  --protected   run the plug-in as in protected mode: through its broker\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n"
    "Qt's own options (such as -platform NAME) are taken too.\n"
    "\n"
    "Environment:\n"
    "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM  where the window is shown\n"
    "  ZVPDF_PLUGIN_DIR    the plug-in folder (else plug_ins beside libzvpdfhost.so)\n"
    "  ZVPDF_INSTALL_DIR   the installation folder (else the installation record)\n"
    "  ZVPDF_MACHINE_HIVE, ZVPDF_USER_HIVE  the settings hives\n"
    "  ZVPDF_STORE         the certificate store\n"
    "  ZVPDF_TSP_USER, ZVPDF_TSP_PASSWORD, ZVPDF_NETWORK_TIMEOUT\n"
    "                      the time-stamp service's credentials; network time-out\n"
    "  XDG_RUNTIME_DIR     the broker's channel in protected mode\n"
    "\n"
    "Exit status: 0 the window was closed, help, version; 2 bad command line.\n";

}  // namespace

std::optional<int> answerHelpOrVersion(int argc, const char* const* argv, std::ostream& out) {
    // The program name passed here goes with the version answer, and kHelp goes with the help
    // answer; nullopt comes back when neither option is given.
    return zv::answerHelpOrVersion(argc, argv, out, "zvpdfviewer", kHelp);
}

}  // namespace zv::viewer
