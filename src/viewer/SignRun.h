#pragma once

#include <QString>
#include <filesystem>
#include <optional>

#include "viewer/FileStamp.h"
#include "viewer/SignPlacement.h"

namespace zv::host {
class Host;
}

namespace zv::viewer {

// One signature the user asked for.
struct SignJob {
    std::filesystem::path openFile;  // the file shown
    // How the file looked when the viewer opened it; none: not checked.
    std::optional<FileStamp> openedStamp;
    // Empty: the open file itself is signed (replaced by its signed copy).
    // Else a new file that gets a copy of the document, which is signed.
    std::filesystem::path saveAs;
    Placement placement;
};

enum class SignStatus { Signed, Cancelled, Refused };

struct SignResult {
    SignStatus status = SignStatus::Refused;
    QString message;                   // for Refused
    std::filesystem::path signedFile;  // for Signed
};

// Signs through the host's handler on the user road: its certificate
// dialog, PIN and appearance. Nothing is written unless the signature is
// complete: a file changed on disk since it was opened, a placement that
// does not fit, a document the host cannot read, a refusal or a cancel all
// leave the files as they were. A copy is made beside its target and put in
// place only once signed, so an existing file chosen as the target is kept
// on failure.
SignResult signDocument(host::Host& host, const SignJob& job);

}  // namespace zv::viewer
