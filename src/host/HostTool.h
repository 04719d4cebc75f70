#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "zvlib/Export.h"

namespace zv::host {

// zvpdfhost: signs or validates one document through the loaded plug-in.
//
//   zvpdfhost sign FILE (--cert CERT.cer | --cert-hex HEX) [--pin PIN]
//       [--reason TEXT] [--location TEXT] [--contact TEXT] [--tsp URL]
//       [--cades 1|5|93] [--appearance JSON] [--certify 1|2|3] [--lock]
//   zvpdfhost validate FILE [--require-cert CERT.cer] [--require-t]
//       [--require-xlong] [--require-certified]
//   zvpdfhost sign-ui FILE [--page N] [--rect LEFT,TOP,RIGHT,BOTTOM] [--field NAME]
//       (the handler's dialog chooses the certificate; page from 1, the
//       rectangle in points; no rectangle: an invisible signature)
//   zvpdfhost show FILE [FIELD] (the handler's status and properties
//       dialogs for FIELD, else the first signed field)
//   zvpdfhost templates [--preview NAME --out FILE.png [--width W] [--height H]]
//       (the stamp templates found, or one rendered: TemplatesTool.h)
//   common: [--plugins DIR] [--product NAME] [--major N] [--track N] [--protected]
//       [--language en|ru] (the host's own messages; English by default)
//       [--window ID] (the X11 window owning the dialogs; default $WINDOWID)
//   zvpdfhost --help | --version (on standard output, status 0)
//
// Exit status: 0 done (signed; every signature valid and the requirements
// met; the dialogs shown), 1 refused, cancelled or invalid, 2 wrong usage or
// an unreadable document.
ZV_EXPORT int runHostTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace zv::host
