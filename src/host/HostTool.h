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
//   common: [--plugins DIR] [--product NAME] [--major N] [--track N] [--protected]
//       [--language en|ru] (the host's own messages; English by default)
//
// Exit status: 0 done (signed; every signature valid and the requirements
// met), 1 refused or invalid, 2 wrong usage or an unreadable document.
ZV_EXPORT int runHostTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace zv::host
