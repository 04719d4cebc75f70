#pragma once

#include <gmock/gmock.h>

#include "contracts/PdfCore.h"

// A test double of the core: the broker is written against the interface.
class MockCore : public zv::core::IPdfCore {
public:
    using WindowId = zv::core::WindowId;
    using StoreHandle = zv::core::StoreHandle;
    using CertificateHandle = zv::core::CertificateHandle;
    using SignContext = zv::core::SignContext;
    using VerifyContext = zv::core::VerifyContext;

    virtual ~MockCore() = default;

    MOCK_METHOD(bool, ShowAboutDialog, (WindowId, std::int32_t*), (override));
    MOCK_METHOD(std::uint32_t, SelectCertificate,
                (WindowId, StoreHandle*, CertificateHandle*, Zarvena::CWStringProxy*, std::int32_t*, std::int32_t*,
                 Zarvena::CStringProxy*, std::int32_t*),
                (override));
    MOCK_METHOD(bool, ShowValidationStatus, (WindowId, std::uint32_t, const Zarvena::CWStringProxy&), (override));
    MOCK_METHOD(std::uint32_t, ShowSignatureProperties,
                (WindowId, const std::uint8_t*, std::uint32_t, const std::uint32_t*, std::uint32_t,
                 const std::uint8_t*, std::uint32_t, const Zarvena::CWStringProxy*, std::uint32_t,
                 const Zarvena::CWStringProxy&, std::int32_t*, std::int32_t*),
                (override));
    MOCK_METHOD(bool, GetSignatureSize, (std::uint32_t*), (override));
    MOCK_METHOD(bool, CreateSignContext, (SignContext**), (override));
    MOCK_METHOD(std::uint32_t, BeginSign,
                (CertificateHandle, const char16_t*, WindowId, std::uint8_t, const zv::core::SignOptions&,
                 SignContext*, std::int32_t*),
                (override));
    MOCK_METHOD(std::uint32_t, UpdateSign, (SignContext*, const std::uint8_t*, std::uint32_t, std::uint8_t, std::int32_t*),
                (override));
    MOCK_METHOD(std::uint32_t, FinishSign, (SignContext*, std::int32_t, Zarvena::CBlob*, std::int32_t*), (override));
    MOCK_METHOD(bool, DestroySignContext, (SignContext*), (override));
    MOCK_METHOD(bool, CreateVerifyContext, (VerifyContext**), (override));
    MOCK_METHOD(std::uint32_t, BeginVerify,
                (const std::uint8_t*, std::uint32_t, const std::uint8_t*, std::uint32_t, VerifyContext*,
                 Zarvena::CStringProxy*, std::int32_t*, std::int32_t*),
                (override));
    MOCK_METHOD(std::uint32_t, GetTimestampToken, (VerifyContext*, std::uint8_t*, std::uint32_t*, std::int32_t*),
                (override));
    MOCK_METHOD(std::uint32_t, UpdateVerify,
                (VerifyContext*, const std::uint8_t*, std::uint32_t, std::uint8_t, std::int32_t*), (override));
    MOCK_METHOD(bool, GetVerifyResult, (VerifyContext*, zv::core::VerifyResult*), (override));
    MOCK_METHOD(bool, DestroyVerifyContext, (VerifyContext*), (override));
    MOCK_METHOD(bool, CloseCertificateStore, (StoreHandle, std::uint32_t), (override));
    MOCK_METHOD(std::uint32_t, ExportCertificates, (Zarvena::CBlob*, Zarvena::CBlob*, std::int32_t*), (override));
    MOCK_METHOD(bool, GetCertificateChain, (CertificateHandle, Zarvena::CBlob*, Zarvena::CBlob*), (override));
    MOCK_METHOD(bool, GetEncodedCertificate, (CertificateHandle, std::uint8_t*, std::uint32_t*), (override));
    MOCK_METHOD(bool, GetCertificateText, (CertificateHandle, Zarvena::CStringProxy, Zarvena::CWStringProxy*),
                (override));
    MOCK_METHOD(bool, FindCertificate, (const Zarvena::CBlob&, StoreHandle*, CertificateHandle*), (override));
    MOCK_METHOD(bool, FreeCertificate, (CertificateHandle), (override));
    MOCK_METHOD(bool, GetErrorText, (std::uint32_t, Zarvena::CWStringProxy*), (override));
    MOCK_METHOD(bool, GetLanguage, (Zarvena::CWStringProxy*), (override));
    MOCK_METHOD(bool, RegisterDefaultHandler, (Zarvena::CStringProxy, std::uint32_t, std::uint32_t), (override));
    MOCK_METHOD(bool, GetShowHostWindow, (std::uint8_t*), (override));
    MOCK_METHOD(bool, ReadFileData, (const char*, std::uint8_t*, std::uint32_t*), (override));
    MOCK_METHOD(bool, GetImageSize, (const char*, std::uint32_t*, std::uint32_t*), (override));
};
