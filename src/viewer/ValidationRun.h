#pragma once

#include <QString>
#include <filesystem>
#include <vector>

#include "viewer/SignatureList.h"

namespace zv::viewer {

class ViewerHost;

// What listing a document's signatures came to.
struct ValidationRun {
    std::vector<SignatureRow> rows;
    bool validated = false;  // the host validated the signed fields
    QString problem;         // why not, or why nothing could be listed
};

// Lists the document's signature fields and, with a ready host, validates
// every signature through it. Without one (none, or no signature handler)
// the fields are still listed and the problem says why they were not
// validated.
ValidationRun validateSignatures(ViewerHost* host, const QString& path);

// What showing one signature through the handler's dialogs came to.
struct ShownSignature {
    bool shown = false;
    bool revalidated = false;  // row holds the latest validation
    SignatureRow row;
    std::filesystem::path signedVersion;  // the revision the user asked to view, else empty
    QString problem;
};

// The handler's status dialog, then its properties with the certificate
// and time-stamp viewers, for one signed field of the document.
ShownSignature showSignature(ViewerHost& host, const QString& path, SignatureRow row);

// Why validation is off with this host; empty when it is on.
QString validationOffReason(ViewerHost* host);

}  // namespace zv::viewer
