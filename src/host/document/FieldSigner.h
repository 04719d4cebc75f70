#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "contracts/HostTables.h"
#include "host/plugins/HostDictionary.h"
#include "zvlib/Export.h"

namespace zv::host {

class Host;
class PdfDocument;

// A new widget's own frame: /MK /BG and /BC (RGB, 0..1) and /BS /W.
struct WidgetFrame {
    std::optional<std::array<double, 3>> background, border;
    double width = 1;
};

// One signature to add.
struct ZV_EXPORT FieldRequest {
    int pageIndex = 0;  // from 0
    // left, top, right, bottom in points on the page; none: an invisible signature
    std::optional<std::array<double, 4>> rect;
    std::string fieldName;  // UTF-8; empty: the next free "SignatureN"
    std::u16string reason, location, contact;
    int certifyPermission = 0;         // 1..3: a certifying signature with DocMDP /P
    bool lock = false;                 // the field is made read-only
    std::optional<WidgetFrame> frame;  // a new field's colours; an existing one keeps its own
    // The user road: the handler asks the user for the certificate, the
    // form and the appearance in its own dialog instead of reading script
    // parameters.
    bool interactive = false;
    // Empty: the signature goes into the document itself. Else an existing
    // file of the caller's that receives the signed document (emptied first,
    // emptied again on failure) while the document is only read.
    std::filesystem::path signedCopy;
    // The script parameters for the handler ("oEndUserSignCert", "cadesType", ...).
    std::unique_ptr<ZvDict_> parameters = std::make_unique<ZvDict_>();
};

struct FieldOutcome {
    bool signedOk = false;
    std::u16string message;       // why the handler refused (empty on success)
    std::uint32_t errorCode = 0;  // the handler's ErrorInfo.Code, 0 when it gave none
    // The user closed the handler's dialog, or the embedder cancelled while
    // the handler read the bytes (Host::signingProgress): nothing was written.
    bool cancelled = false;
};

// The signing road through a handler, in the order the handler expects:
// BeginOperation 13 and 1 without user interface, PerformOperation 1 (the
// signer's certificate), GetSigProperties, CreateAppearance when the handler
// named an appearance, GetSigValue for the size, the update with a
// /Contents placeholder of that size and its /ByteRange, GetSigValue over
// the covered bytes, the value embedded, EndOperation. Host-side problems
// (page out of range, a field name in use, unreadable documents, a value
// longer than its placeholder) throw HostError with a text in the host's
// language; a handler's refusal is the outcome's message and code. A
// document certified with no changes allowed (DocMDP /P 1) is refused with
// ERROR_WRITE_PROTECT, a certifying signature on a certified document with
// ERROR_ALREADY_EXISTS, both before the handler is called. The document
// file changes only when the signature was written completely; afterwards
// the open document is stale.
//
// The user road (FieldRequest::interactive) begins only operation 1, with
// user interface, in a new engine of the handler (so nothing a script's
// signing left in the handler's own engine applies), and the handler chooses the certificate in its dialog
// during GetSigProperties; its failures come as alerts, and the newest
// alert is the outcome's message. No certificate, no alert and no script
// message means the user cancelled: the outcome says so and the file is
// left as it was.
class ZV_EXPORT FieldSigner {
public:
    FieldSigner(Host& host, ZvHandlerRecord* handler) : host_(host), handler_(handler) {}
    FieldOutcome sign(PdfDocument& document, FieldRequest& request);

private:
    Host& host_;
    ZvHandlerRecord* handler_;
};

}  // namespace zv::host
