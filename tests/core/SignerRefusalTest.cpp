// Signing refuses a certificate whose signature would never verify (expired,
// not yet valid, revoked by an OCSP answer or a CRL) in every CAdES form,
// before anything is signed; revocation services that cannot be reached do
// not stand in the way of CAdES-BES and CAdES-T.

#include <tuple>

#include "SignTestSupport.h"
#include "contracts/MessageCodes.h"
#include "zvlib/LastError.h"
#include "zvlib/WinError.h"

namespace signtest {
namespace {

namespace win = Zarvena::win;
using zv::core::MsgCertificateIncorrect;
using zv::core::MsgInvalidParameter;
using zv::core::VerifyContext;
using zv::core::VerifyResult;

SignOptions optionsFor(std::int32_t form) {
    if (form == 1) return {};
    SignOptions options;
    options.tspAddress = Zarvena::CWStringProxy(Zarvena::text::utf8ToUtf16(TestPki::url("ZV_TSA_URL")));
    options.useTsp = 1;
    return options;
}

struct Refusal {
    const char* who;
    std::uint32_t code;
};

const Refusal kRefusals[] = {
    {"ee-expired", win::CERT_E_EXPIRED},      {"ee-future", win::CERT_E_EXPIRED},
    {"ee-revoked", win::CRYPT_E_REVOKED},     {"ee-revoked-ocsp", win::CRYPT_E_REVOKED},
    {"ee-revoked-crl", win::CRYPT_E_REVOKED},
};

class SignerRefused : public SignSandbox, public ::testing::WithParamInterface<std::tuple<Refusal, std::int32_t>> {};

TEST_P(SignerRefused, AtBeginSignWithTheCertificateMessage) {
    const auto& [refusal, form] = GetParam();
    installTrust();
    installMine(refusal.who);
    const CertificateHandle cert = handleOf(refusal.who);
    ASSERT_NE(cert, nullptr);

    SignContext* context = nullptr;
    ASSERT_TRUE(core().CreateSignContext(&context));
    std::int32_t messageCode = 0;
    Zarvena::setLastError(0);
    EXPECT_EQ(core().BeginSign(cert, u"", 0, 0, optionsFor(form), context, &messageCode), refusal.code);
    EXPECT_EQ(messageCode, MsgCertificateIncorrect);
    EXPECT_EQ(Zarvena::getLastError(), refusal.code);
    // Nothing was opened for content.
    const std::uint8_t byte = 1;
    messageCode = 0;
    EXPECT_EQ(core().UpdateSign(context, &byte, 1, 1, &messageCode), win::NTE_INVALID_PARAMETER);
    EXPECT_EQ(messageCode, MsgInvalidParameter);
    EXPECT_TRUE(core().DestroySignContext(context));

    // The whole signing gives the same refusal and no signature.
    const Signed s = sign(cert, form, randomBytes(2000), optionsFor(form));
    EXPECT_EQ(s.result, refusal.code);
    EXPECT_EQ(s.messageCode, MsgCertificateIncorrect);
    EXPECT_TRUE(s.signature.empty());
}

INSTANTIATE_TEST_SUITE_P(Signers, SignerRefused,
                         ::testing::Combine(::testing::ValuesIn(kRefusals), ::testing::Values(1, 5, 93)),
                         [](const auto& p) {
                             std::string name = std::get<0>(p.param).who;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name + "_form" + std::to_string(std::get<1>(p.param));
                         });

struct Fields {
    std::int32_t digest, trust, validity, identity;
    bool ok;
    friend bool operator==(const Fields&, const Fields&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Fields& f) {
        return os << "{" << f.digest << ", 0x" << std::hex << f.trust << std::dec << ", " << f.validity << ", "
                  << f.identity << ", " << f.ok << "}";
    }
};

Fields verified(const Bytes& certificate, const Bytes& signature, const Bytes& data) {
    zv::core::IPdfCore& core = *GetPdfCoreInterface();
    VerifyContext* context = nullptr;
    EXPECT_TRUE(core.CreateVerifyContext(&context));
    std::int32_t type = 0;
    std::int32_t code = 0;
    EXPECT_EQ(core.BeginVerify(certificate.data(), static_cast<std::uint32_t>(certificate.size()), signature.data(),
                               static_cast<std::uint32_t>(signature.size()), context, nullptr, &type, &code),
              0u);
    EXPECT_EQ(core.UpdateVerify(context, data.data(), static_cast<std::uint32_t>(data.size()), 1, &code), 0u);
    VerifyResult r;
    const bool ok = core.GetVerifyResult(context, &r);
    EXPECT_TRUE(core.DestroyVerifyContext(context));
    return {r.DigestValidity, r.TrustFlags, r.SignatureValidity, r.IdentityStatus, ok};
}

class SignerWithRevocationDown : public SignSandbox, public ::testing::WithParamInterface<std::int32_t> {};

// The signer's OCSP responder and CRL are where nothing listens.
TEST_P(SignerWithRevocationDown, SignsAndVerifiesAsRevocationNotChecked) {
    const std::int32_t form = GetParam();
    installTrust();
    installMine("ee-deadocsp");
    const Bytes data = randomBytes(3000, 21);
    const Signed s = sign(handleOf("ee-deadocsp"), form, data, optionsFor(form));
    ASSERT_EQ(s.result, 0u);
    ASSERT_EQ(s.messageCode, 0);
    EXPECT_TRUE(cmsVerifies(s.signature.bytes(), data));
    // Unknown, never revoked.
    EXPECT_EQ(verified(pkiBytes("ee-deadocsp.cer"), s.signature.bytes(), data), (Fields{7, 0, 1, 11, false}));
}

INSTANTIATE_TEST_SUITE_P(BesAndT, SignerWithRevocationDown, ::testing::Values(1, 5),
                         [](const auto& p) { return "form" + std::to_string(p.param); });

TEST_F(SignSandbox, AGoodSignerStillSignsEveryForm) {
    installTrust();
    installMine("ee-2012-256");
    const Bytes data = randomBytes(3000, 5);
    for (const std::int32_t form : {1, 5, 93}) {
        const Signed s = sign(handleOf("ee-2012-256"), form, data, optionsFor(form));
        ASSERT_EQ(s.result, 0u) << form;
        ASSERT_EQ(s.messageCode, 0) << form;
        EXPECT_EQ(verified(pkiBytes("ee-2012-256.cer"), s.signature.bytes(), data), (Fields{7, 0xFFFF, 4, 14, true}))
            << form;
    }
}

}  // namespace
}  // namespace signtest
