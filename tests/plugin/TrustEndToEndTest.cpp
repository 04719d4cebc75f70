// The real host, plug-in and core on certificates that cannot give a valid
// signature: expired, not yet valid and revoked signers are refused with the
// document untouched; a signer whose revocation services do not answer signs
// CAdES-BES and CAdES-T, and their validation says "not checked", never
// "revoked".

#include "EndToEndSupport.h"

namespace e2e {
namespace {

constexpr char kStampJson[] =
    R"({"pageNumber": "0","coords" : [100,300,300,200],"customAppearance": { "appearanceType" : 4,"logoFile" : "" }})";

// The catalogue's Russian texts (the stored default language).
const std::u16string kCertificateIncorrect = u"Некорректный сертификат.";
const std::u16string kRevoked = u"Сертификат является отозванным.";
const std::u16string kRevocationNotChecked = u"Проверка сертификата на отзыв не удалась из-за ошибки.";

struct RefusedSigner {
    const char* who;
    std::int32_t cadesType;
};

const RefusedSigner kRefused[] = {
    {"ee-expired", 1}, {"ee-future", 5}, {"ee-revoked-ocsp", 1}, {"ee-revoked-crl", 5}, {"ee-revoked", 93},
};

class RefusedSigning : public EndToEnd, public ::testing::WithParamInterface<RefusedSigner> {};

TEST_P(RefusedSigning, LeavesTheDocumentAsItWas) {
    const RefusedSigner& c = GetParam();
    installMine(c.who);
    start();
    const fs::path file = blankDocument("doc.pdf");
    const std::string before = readFile(file);
    SignRequest request;
    request.cadesType = c.cadesType;
    request.certificate = std::string(c.who) + ".cer";
    if (c.cadesType != 1) request.tsp = TestPki::url("ZV_TSA_URL");
    request.appearance = kStampJson;
    const Signed answer = sign(file, request);
    EXPECT_FALSE(answer.ok());
    EXPECT_NE(answer.answer.text.find(kCertificateIncorrect), std::u16string::npos) << answer.error();
    EXPECT_EQ(readFile(file), before);
}

INSTANTIATE_TEST_SUITE_P(Signers, RefusedSigning, ::testing::ValuesIn(kRefused), [](const auto& p) {
    std::string name = p.param.who;
    for (char& c : name) c = c == '-' ? '_' : c;
    return name + "_form" + std::to_string(p.param.cadesType);
});

class RevocationDown : public EndToEnd, public ::testing::WithParamInterface<std::int32_t> {};

// ee-deadocsp's OCSP responder and CRL are where nothing listens.
TEST_P(RevocationDown, SignsAndValidatesAsNotChecked) {
    installMine("ee-deadocsp");
    start();
    const fs::path file = blankDocument("doc.pdf");
    SignRequest request;
    request.cadesType = GetParam();
    request.certificate = "ee-deadocsp.cer";
    if (request.cadesType != 1) request.tsp = TestPki::url("ZV_TSA_URL");
    request.appearance = kStampJson;
    const Signed answer = sign(file, request);
    ASSERT_TRUE(answer.ok()) << answer.error();
    expectOpensslAccepts(file);

    const auto outcomes = validate(file);
    ASSERT_EQ(outcomes.size(), 1u);
    const zv::host::ValidationOutcome& o = outcomes[0];
    ASSERT_TRUE(o.handled) << o.problem;
    EXPECT_EQ(o.result->getInt("digest"), 7);
    EXPECT_EQ(o.result->getInt("idFull"), 11);
    EXPECT_EQ(o.result->getInt("cadesType"), request.cadesType);
    EXPECT_FALSE(o.valid());
    EXPECT_NE(o.statusText.find(kRevocationNotChecked), std::u16string::npos)
        << Zarvena::text::utf16ToUtf8(o.statusText);
    EXPECT_EQ(o.statusText.find(kRevoked), std::u16string::npos) << Zarvena::text::utf16ToUtf8(o.statusText);
}

INSTANTIATE_TEST_SUITE_P(BesAndT, RevocationDown, ::testing::Values(1, 5),
                         [](const auto& p) { return "form" + std::to_string(p.param); });

}  // namespace
}  // namespace e2e
