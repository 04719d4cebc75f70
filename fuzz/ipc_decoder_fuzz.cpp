// The wire decoder and the broker's handling of what it decodes: the bytes
// are a stream from a hostile plug-in, delivered in reads of varying size.
// Every complete message is checked against the message table and, when it
// is a request, dispatched to a core that does nothing; replies go nowhere.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "broker/CoreDispatcher.h"
#include "broker/HandleTable.h"
#include "ipc/ByteChannel.h"
#include "ipc/MessageReceiver.h"
#include "ipc/MessageTable.h"

namespace {

using namespace zv::core;

// Reads hand out the input in pieces whose sizes come from the input itself.
class InputChannel final : public zv::ipc::ByteChannel {
public:
    explicit InputChannel(std::span<const std::uint8_t> input) : input_(input) {}

    std::size_t read(std::span<std::uint8_t> buffer) override {
        if (input_.empty()) return 0;
        const std::size_t piece = 1 + (input_.front() * 37u + reads_++ * 13u) % buffer.size();
        const std::size_t n = std::min({piece, buffer.size(), input_.size()});
        std::copy_n(input_.begin(), n, buffer.begin());
        input_ = input_.subspan(n);
        return n;
    }
    bool write(std::span<const std::uint8_t>) override { return true; }

private:
    std::span<const std::uint8_t> input_;
    std::size_t reads_ = 0;
};

// Hands out a few fixed objects, so keys of every kind exist.
class InertCore final : public IPdfCore {
public:
    bool ShowAboutDialog(WindowId, std::int32_t*) override { return true; }
    std::uint32_t SelectCertificate(WindowId, StoreHandle* store, CertificateHandle* certificate,
                                    Zarvena::CWStringProxy*, std::int32_t*, std::int32_t*, Zarvena::CStringProxy*,
                                    std::int32_t*) override {
        *store = fake<ZvCertStore>(1);
        *certificate = fake<ZvCertificate>(2);
        return 0;
    }
    bool ShowValidationStatus(WindowId, std::uint32_t, const Zarvena::CWStringProxy&) override { return true; }
    std::uint32_t ShowSignatureProperties(WindowId, const std::uint8_t* certificates, std::uint32_t totalLength,
                                          const std::uint32_t* lengths, std::uint32_t count, const std::uint8_t*,
                                          std::uint32_t, const Zarvena::CWStringProxy* texts, std::uint32_t,
                                          const Zarvena::CWStringProxy&, std::int32_t*, std::int32_t*) override {
        // Touch everything the broker promises to be there.
        std::uint64_t offset = 0;
        for (std::uint32_t i = 0; i < count; ++i) offset += lengths[i];
        if (offset > totalLength) __builtin_trap();
        volatile std::uint8_t sink = totalLength != 0 ? certificates[totalLength - 1] : 0;
        for (int i = 0; i < 6; ++i) sink = static_cast<std::uint8_t>(sink + texts[i].length());
        return 0;
    }
    bool GetSignatureSize(std::uint32_t* size) override {
        *size = 51200;
        return true;
    }
    bool CreateSignContext(SignContext** context) override {
        *context = fake<SignContext>(3);
        return true;
    }
    std::uint32_t BeginSign(CertificateHandle, const char16_t*, WindowId, std::uint8_t, const SignOptions&,
                            SignContext*, std::int32_t*) override {
        return 0;
    }
    std::uint32_t UpdateSign(SignContext*, const std::uint8_t*, std::uint32_t, std::uint8_t, std::int32_t*) override {
        return 0;
    }
    std::uint32_t FinishSign(SignContext*, std::int32_t, Zarvena::CBlob* signature, std::int32_t*) override {
        signature->assign("sig", 3);
        return 0;
    }
    bool DestroySignContext(SignContext*) override { return true; }
    bool CreateVerifyContext(VerifyContext** context) override {
        *context = fake<VerifyContext>(4);
        return true;
    }
    std::uint32_t BeginVerify(const std::uint8_t*, std::uint32_t, const std::uint8_t*, std::uint32_t, VerifyContext*,
                              Zarvena::CStringProxy*, std::int32_t*, std::int32_t*) override {
        return 0;
    }
    std::uint32_t GetTimestampToken(VerifyContext*, std::uint8_t* buffer, std::uint32_t* length,
                                    std::int32_t*) override {
        if (buffer != nullptr && *length != 0) buffer[*length - 1] = 1;
        *length += 3;  // claims more than the buffer holds
        return 0;
    }
    std::uint32_t UpdateVerify(VerifyContext*, const std::uint8_t*, std::uint32_t, std::uint8_t,
                               std::int32_t*) override {
        return 0;
    }
    bool GetVerifyResult(VerifyContext*, VerifyResult*) override { return true; }
    bool DestroyVerifyContext(VerifyContext*) override { return true; }
    bool CloseCertificateStore(StoreHandle, std::uint32_t) override { return true; }
    std::uint32_t ExportCertificates(Zarvena::CBlob*, Zarvena::CBlob*, std::int32_t*) override { return 0; }
    bool GetCertificateChain(CertificateHandle, Zarvena::CBlob*, Zarvena::CBlob*) override { return true; }
    bool GetEncodedCertificate(CertificateHandle, std::uint8_t* buffer, std::uint32_t* length) override {
        if (buffer != nullptr && *length != 0) buffer[0] = 0x30;
        return true;
    }
    bool GetCertificateText(CertificateHandle, Zarvena::CStringProxy, Zarvena::CWStringProxy*) override { return true; }
    bool FindCertificate(const Zarvena::CBlob&, StoreHandle* store, CertificateHandle* certificate) override {
        *store = fake<ZvCertStore>(5);
        *certificate = fake<ZvCertificate>(6);
        return true;
    }
    bool FreeCertificate(CertificateHandle) override { return true; }
    bool GetErrorText(std::uint32_t, Zarvena::CWStringProxy*) override { return true; }
    bool GetLanguage(Zarvena::CWStringProxy*) override { return true; }
    bool RegisterDefaultHandler(Zarvena::CStringProxy, std::uint32_t, std::uint32_t) override { return true; }
    bool GetShowHostWindow(std::uint8_t*) override { return true; }
    bool ReadFileData(const char*, std::uint8_t* buffer, std::uint32_t* length) override {
        if (buffer != nullptr && *length != 0) buffer[*length - 1] = 1;
        return true;
    }
    bool GetImageSize(const char*, std::uint32_t*, std::uint32_t*) override { return true; }

private:
    template <typename T>
    static T* fake(std::uintptr_t n) {
        return reinterpret_cast<T*>(0x1000 * n);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputChannel channel(std::span(data, size));
    zv::ipc::MessageReceiver receiver(channel);
    InertCore core;
    zv::broker::HandleTable handles;
    zv::broker::CoreDispatcher dispatcher(core, handles);
    // A corrupt stream drops the buffer; go on with what follows, until the
    // input is used up.
    for (int rounds = 0; rounds < 64; ++rounds) {
        const zv::ipc::IpcStatus status = receiver.receive([&](zv::ipc::Message& message) {
            for (const zv::ipc::MessageSpec& spec : zv::ipc::messageTable()) {
                (void)zv::ipc::checkArguments(message.values, spec.request);
                (void)zv::ipc::checkArguments(message.values, spec.reply);
            }
            const zv::ipc::IpcStatus handled = dispatcher.dispatch(message, channel);
            return handled == zv::ipc::IpcUnknownMessage ? zv::ipc::IpcOk : handled;
        });
        if (status == zv::ipc::IpcReadFailed) break;
    }
    return 0;
}
