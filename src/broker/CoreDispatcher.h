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

    // Whether an id has a handler (the request ids of the operation list).
    static bool hasHandler(std::uint32_t id);

private:
    using Values = std::vector<ipc::Value>;
    using Handler = ipc::IpcStatus (CoreDispatcher::*)(Values&, ipc::ByteChannel&);
    static Handler handlerFor(std::uint32_t id);

    // The operations the generic layer carries (PlainShape.h, WireParam.h).
    template <core::OperationKind Kind, std::uint32_t Id, auto Member>
    ipc::IpcStatus servePlain(Values& v, ipc::ByteChannel& channel);

    // The Custom operations, one each.
    ipc::IpcStatus serveShowAboutDialog(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveSelectCertificate(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveShowValidationStatus(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveShowSignatureProperties(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveBeginSign(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveGetTimestampToken(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveExportCertificates(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveGetEncodedCertificate(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveFindCertificate(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveRegisterDefaultHandler(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveGetShowHostWindow(Values& v, ipc::ByteChannel& channel);
    ipc::IpcStatus serveReadFileData(Values& v, ipc::ByteChannel& channel);

    core::IPdfCore& core_;
    HandleTable& handles_;
};

}  // namespace zv::broker
