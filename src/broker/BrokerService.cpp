/*
 * Runs the request loop over one channel and then gives back to the core every handle the plug-in
 * left open. serve() and the destructor both call releaseHandles(), so handles are handed back
 * whether serving ends normally or the service is destroyed first.
 */
#include "broker/BrokerService.h"

#include <algorithm>

#include "ipc/MessageReceiver.h"

namespace zv::broker {

ipc::IpcStatus BrokerService::serve(ipc::ByteChannel& channel) {
    ipc::MessageReceiver receiver(channel);
    const ipc::IpcStatus status =
        receiver.receive([&](ipc::Message& message) { return dispatcher_.dispatch(message, channel); });
    releaseHandles();
    return status;
}

void BrokerService::releaseHandles() {
    // Contexts hold certificates, and certificates may come from stores:
    // contexts go first, stores last.
    std::vector<HandleTable::Entry> open = handles_.takeAll();
    // The sort follows the order of HandleKind, which the switch below treats as contexts, then
    // certificates, then stores; entries of one kind keep their table order.
    std::stable_sort(open.begin(), open.end(),
                     [](const HandleTable::Entry& a, const HandleTable::Entry& b) { return a.kind < b.kind; });
    for (const HandleTable::Entry& entry : open) {
        switch (entry.kind) {
            case HandleKind::VerifyContext:
                core_.DestroyVerifyContext(static_cast<core::VerifyContext*>(entry.pointer));
                break;
            case HandleKind::SignContext:
                core_.DestroySignContext(static_cast<core::SignContext*>(entry.pointer));
                break;
            case HandleKind::Certificate:
                core_.FreeCertificate(static_cast<ZvCertificate*>(entry.pointer));
                break;
            case HandleKind::Store:
                core_.CloseCertificateStore(static_cast<ZvCertStore*>(entry.pointer), 0);
                break;
        }
    }
}

}  // namespace zv::broker
