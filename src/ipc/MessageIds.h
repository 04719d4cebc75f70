#pragma once

#include <cstdint>

// Request ids: one per core operation. The reply to request n has id n + 1.
namespace zv::ipc::request {

inline constexpr std::uint32_t ShowAboutDialog = 0;
inline constexpr std::uint32_t ShowValidationStatus = 2;
inline constexpr std::uint32_t CreateVerifyContext = 4;
inline constexpr std::uint32_t BeginVerify = 6;
inline constexpr std::uint32_t GetTimestampToken = 8;
inline constexpr std::uint32_t UpdateVerify = 10;
inline constexpr std::uint32_t GetVerifyResult = 12;
inline constexpr std::uint32_t DestroyVerifyContext = 14;
inline constexpr std::uint32_t ShowSignatureProperties = 16;
inline constexpr std::uint32_t CloseCertificateStore = 20;
inline constexpr std::uint32_t SelectCertificate = 22;
inline constexpr std::uint32_t ExportCertificates = 24;
inline constexpr std::uint32_t GetCertificateChain = 26;
inline constexpr std::uint32_t GetEncodedCertificate = 28;
inline constexpr std::uint32_t GetCertificateText = 30;
inline constexpr std::uint32_t FindCertificate = 32;
inline constexpr std::uint32_t FreeCertificate = 34;
inline constexpr std::uint32_t GetSignatureSize = 36;
inline constexpr std::uint32_t CreateSignContext = 38;
inline constexpr std::uint32_t BeginSign = 40;
inline constexpr std::uint32_t UpdateSign = 42;
inline constexpr std::uint32_t FinishSign = 44;
inline constexpr std::uint32_t DestroySignContext = 46;
inline constexpr std::uint32_t GetErrorText = 48;
inline constexpr std::uint32_t GetLanguage = 50;
inline constexpr std::uint32_t RegisterDefaultHandler = 52;
inline constexpr std::uint32_t GetShowHostWindow = 54;
inline constexpr std::uint32_t ReadFileData = 56;
inline constexpr std::uint32_t GetImageSize = 58;

constexpr std::uint32_t replyTo(std::uint32_t requestId) { return requestId + 1; }

}  // namespace zv::ipc::request
