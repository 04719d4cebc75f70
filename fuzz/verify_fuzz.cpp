// BeginVerify and the operations after it, over hostile signature and
// certificate bytes. Input: two bytes (big-endian) giving the certificate's
// length, the certificate, then the signature. The content is empty, so the
// seed signatures (made over no content) stay valid while the fuzzer
// mutates what their signatures do not cover: unsigned attributes, time
// stamps, references and values.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "contracts/PdfCore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Revocation and time-stamp checks must not leave the machine, whatever
    // addresses the certificates name: every request goes to a closed port.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        setenv(name, "http://127.0.0.1:1", 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 24)) return 0;
    const std::size_t stated = (static_cast<std::size_t>(data[0]) << 8) | data[1];
    const std::size_t certificateLength = stated < size - 2 ? stated : size - 2;
    const std::uint8_t* certificate = data + 2;
    const std::uint8_t* signature = certificate + certificateLength;
    const auto signatureLength = static_cast<std::uint32_t>(size - 2 - certificateLength);

    zv::core::IPdfCore& core = *GetPdfCoreInterface();
    zv::core::VerifyContext* context = nullptr;
    core.CreateVerifyContext(&context);
    Zarvena::CStringProxy time;
    std::int32_t type = 0;
    std::int32_t code = 0;
    if (core.BeginVerify(certificate, static_cast<std::uint32_t>(certificateLength), signature, signatureLength,
                         context, &time, &type, &code) == 0) {
        std::uint32_t length = 0;
        if (core.GetTimestampToken(context, nullptr, &length, &code) == 0) {
            std::vector<std::uint8_t> token(length);
            core.GetTimestampToken(context, token.data(), &length, &code);
        }
        core.UpdateVerify(context, data, 0, 1, &code);
        zv::core::VerifyResult result;
        core.GetVerifyResult(context, &result);
    }
    core.DestroyVerifyContext(context);
    return 0;
}
