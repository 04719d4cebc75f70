#pragma once

#include <cstdint>
#include <vector>

#include "broker/HandleTable.h"
#include "contracts/PdfCore.h"
#include "ipc/ByteChannel.h"
#include "ipc/IpcStatus.h"
#include "ipc/Message.h"

namespace zv::broker {

// The broker's dispatch table: one handler per request id, each calling
// exactly one operation of the core and sending exactly one reply.
//
// The plug-in runs in the sandbox and is not trusted: every handle it names
// must be one this broker gave out (HandleTable), buffers it asks for are
// bounded by what a reply can carry and start zeroed, and the lengths it
// sends are checked against the data they describe before the core sees them.
class CoreDispatcher {
public:
    CoreDispatcher(core::IPdfCore& core, HandleTable& handles) : core_(core), handles_(handles) {}

    // Handles one request. IpcOk keeps the loop reading (also after a
    // request whose values were dropped with the debug text); any other
    // status ends serving: IpcUnknownMessage for an id without handler,
    // IpcWriteFailed or IpcEncodeFailed when the reply could not be sent.
    ipc::IpcStatus dispatch(ipc::Message& message, ipc::ByteChannel& channel);

    // Whether an id has a handler (the 29 even ids of the table).
    static bool hasHandler(std::uint32_t id);

private:
    using Values = std::vector<ipc::Value>;
    using Handler = ipc::IpcStatus (CoreDispatcher::*)(Values&, ipc::ByteChannel&);
    static Handler handlerFor(std::uint32_t id);

    ipc::IpcStatus showAboutDialog(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus showValidationStatus(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus createVerifyContext(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus beginVerify(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus getTimestampToken(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus updateVerify(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus getVerifyResult(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus destroyVerifyContext(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus showSignatureProperties(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus closeCertificateStore(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus selectCertificate(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus exportCertificates(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus getCertificateChain(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus getEncodedCertificate(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus getCertificateText(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus findCertificate(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus freeCertificate(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus getSignatureSize(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus createSignContext(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus beginSign(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus updateSign(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus finishSign(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus destroySignContext(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus getErrorText(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus getLanguage(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus registerDefaultHandler(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus getShowHostWindow(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus readFileData(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus getImageSize(Values& v, ipc::ByteChannel& channel);

    core::IPdfCore& core_;
    HandleTable& handles_;
};

}  // namespace zv::broker
