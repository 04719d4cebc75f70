// Validation through the handler: the result keys, the time-stamp keys, the
// script line, and the status texts of the two dialogs.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "PluginFixture.h"
#include "ZarvenaPDF/ChunkFeeder.h"
#include "ZarvenaPDF/StatusText.h"

namespace plugintest {
namespace {

// Drives ValidateSignature against the fake host and core, with a fresh set of dictionaries for
// each test.
class Validation : public PluginFixture {
protected:
    // Unless told otherwise, puts the bytes 30 01 07 under key "0" in the certificates dictionary.
    // The source gives one full kChunkSize chunk and then 10 bytes, so the handler needs exactly
    // two updates. The request's first field is its own size.
    std::int32_t validate(bool withCertificate = true) {
        // copy() puts the bytes in host-allocated memory. The liveMemory checks then show whether
        // everything the host handed over was released.
        if (withCertificate) host.putBinary(FakeHost::asDict(certificates), "0", copy({0x30, 0x01, 0x07}), 3);
        source.chunks = {Bytes(zv::plugin::kChunkSize, 1), Bytes(10, 2)};
        ZvValidateRequest r{sizeof r,
                            signature,
                            sizeof signature,
                            FakeHost::asDict(certificates),
                            FakeHost::asDict(result),
                            FakeHost::asDict(properties),
                            FakeHost::asSource(&source)};
        return handler->ValidateSignature(nullptr, &r);
    }
    void* copy(const Bytes& b) {
        void* p = host.allocate(b.size());
        std::memcpy(p, b.data(), b.size());
        return p;
    }
    // Gives nullopt when the key is absent, so tests can tell a written 0 from a missing key.
    std::optional<std::int32_t> resultInt(const char* key) { return host.getInt(FakeHost::asDict(result), key); }

    const std::uint8_t signature[4] = {0x30, 0x02, 0x05, 0x00};
    FakeSource source;
    // These initialisers call host, which belongs to PluginFixture and is therefore built before
    // these members.
    FakeDict* certificates = host.dict();
    FakeDict* result = host.dict();
    FakeDict* properties = host.dict();
};

TEST_F(Validation, TimeStampedSignatureFillsEveryKey) {
    // Form 5 with a time text makes the fake core report a time stamp, so the properties
    // dictionary gets all three time-stamp keys.
    core.verifyCades = 5;
    core.timeText = "20240101120000Z";
    ASSERT_EQ(validate(), 1);
    EXPECT_EQ(core.verifiedCertificate, (Bytes{0x30, 0x01, 0x07}));
    EXPECT_EQ(core.verifiedSignature, (Bytes{0x30, 0x02, 0x05, 0x00}));
    EXPECT_EQ(resultInt("digest"), 7);
    EXPECT_EQ(resultInt("trustFlags"), 0xFFFF);
    EXPECT_EQ(resultInt("id"), 4);
    EXPECT_EQ(resultInt("idFull"), 14);
    EXPECT_EQ(resultInt("cadesType"), 5);
    EXPECT_FALSE(host.dictKnown(FakeHost::asDict(result), "errorMessage"));
    const auto token = host.getBinary(FakeHost::asDict(properties), "timestampBinary");
    ASSERT_TRUE(token);
    EXPECT_EQ(Bytes(token->begin(), token->end()), core.token);
    EXPECT_EQ(host.getString(FakeHost::asDict(properties), "timestampTime"), "20240101120000Z");
    EXPECT_EQ(host.getBool(FakeHost::asDict(properties), "Trusted_M"), true);
    // The form is written into the script line as a quoted decimal.
    EXPECT_EQ(host.lastScript(), "VerifiedCadesType = \"5\";");
    // The signed bytes in chunks on the host's own thread, the last final.
    ASSERT_EQ(core.verifyUpdates.size(), 2u);
    EXPECT_FALSE(core.verifyUpdates[0].final);
    EXPECT_TRUE(core.verifyUpdates[1].final);
    EXPECT_EQ(core.verifyUpdates[1].thread, std::this_thread::get_id());
    // Every verify context the handler opened has been closed, and every host allocation freed.
    EXPECT_EQ(core.liveVerifyContexts, 0);
    EXPECT_EQ(host.liveMemory, 0);
}

TEST_F(Validation, PlainSignatureHasNoTimeStampKeys) {
    // -1 comes back as -1 in the result key. In the script line the same value is printed as
    // unsigned 32-bit: 2^32 - 1 = 4294967295.
    core.verifyCades = -1;
    core.verifyResult = {7, 0, 3, 7};
    ASSERT_EQ(validate(), 1);
    EXPECT_EQ(resultInt("cadesType"), -1);
    EXPECT_EQ(host.lastScript(), "VerifiedCadesType = \"4294967295\";");
    // Without a time stamp, the properties dictionary receives nothing.
    EXPECT_EQ(host.dictCount(FakeHost::asDict(properties)), 0);
}

TEST_F(Validation, TrustedMOnlyWithATimeStamp) {
    // Form 1 gets the same identification keys as the time-stamped case, but no Trusted_M.
    core.verifyCades = 1;
    ASSERT_EQ(validate(), 1);
    EXPECT_EQ(resultInt("idFull"), 14);
    EXPECT_FALSE(host.dictKnown(FakeHost::asDict(properties), "Trusted_M"));
}

TEST_F(Validation, FailureWritesTheMessageAndZeros) {
    // The failure comes from starting the verification. The message is built from the catalogue
    // text for code 125, a blank line, "---", the hex result in brackets and the core's own error
    // text.
    core.beginVerifyResult = 0x80091004;
    core.beginVerifyCode = 125;
    ASSERT_EQ(validate(), 1);
    const auto message = host.text(*result, "errorMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, text(125) + u"\n\n---\n[0x80091004]\nSome error.");
    // On failure, the four numeric keys are still written, as zeros, rather than left missing.
    for (const char* key : {"digest", "trustFlags", "id", "idFull"}) EXPECT_EQ(resultInt(key), 0) << key;
    EXPECT_EQ(host.lastScript(), "VerifiedCadesType = \"1\";");
    // No signed bytes are fed once starting has failed, and the context is not left open.
    EXPECT_TRUE(core.verifyUpdates.empty());
    EXPECT_EQ(core.liveVerifyContexts, 0);
}

TEST_F(Validation, TokenThatCannotBeCopiedIsNeverHandedOn) {
    core.timeText = "20240101120000Z";
    // The token copy fails even though a time was given. The error is reported, and the properties
    // get no token, so a partial token is never handed on.
    core.tokenResult = 0x80090004;
    ASSERT_EQ(validate(), 1);
    EXPECT_TRUE(host.dictKnown(FakeHost::asDict(result), "errorMessage"));
    EXPECT_FALSE(host.dictKnown(FakeHost::asDict(properties), "timestampBinary"));
    EXPECT_EQ(host.liveMemory, 0);
}

TEST_F(Validation, NothingWithoutCertificateOrWithTheEnginesOwn) {
    // Without a certificate under "0", the handler writes no result keys and runs no script line,
    // though it still answers 1.
    ASSERT_EQ(validate(false), 1);
    EXPECT_EQ(host.dictCount(FakeHost::asDict(result)), 0);
    EXPECT_TRUE(host.scripts.empty());

    // A certificate chosen by the script is the one verified against.
    FakeDict* parameters = host.dict();
    // The oEndUserSignCert entry carries its certificate as hex text under "binary".
    // PerformOperation with operation 1 takes it from there.
    host.putText(host.putDict(*parameters, "oEndUserSignCert"), "binary", u"3003020105");
    ASSERT_EQ(handler->PerformOperation(nullptr, 1, FakeHost::asDict(parameters), 0), 1);
    ASSERT_EQ(validate(), 1);
    // The certificate that validate() puts in the dictionary is passed over in favour of the one
    // the core associates with the script's choice.
    EXPECT_EQ(core.verifiedCertificate, core.certificate);
}

// BuildStatusText over the host's result keys.
class Status : public PluginFixture {
protected:
    // Builds the host's result dictionary. The icon and the signer name go in the ADBE
    // sub-dictionary, and "mod" is written only when given. The numeric keys match what
    // Validation's fake core produces.
    const ZvDict* result(std::optional<std::int32_t> icon, std::optional<bool> mod = std::nullopt,
                         std::int32_t cades = -1) {
        FakeDict* d = host.dict();
        FakeDict& adbe = host.putDict(*d, "ADBE");
        if (icon) host.putInteger(adbe, "sigIconState", *icon);
        host.putText(adbe, "signerName", u"Иванов Иван");
        if (mod) d->values["mod"] = *mod;
        host.putInteger(*d, "cadesType", cades);
        host.putInteger(*d, "digest", 7);
        host.putInteger(*d, "trustFlags", 0xFFFF);
        host.putInteger(*d, "id", 4);
        host.putInteger(*d, "idFull", 14);
        return FakeHost::asDict(d);
    }
};

// Maps each sigIconState to the catalogue word in "Signature is <word>." and to the status code.
// For example, icon 5 gives word 301 and code 141.
TEST_F(Status, IconStatesGiveWordAndCode) {
    struct Case {
        std::int32_t icon;
        std::uint32_t word, code;
    };
    for (const Case& c : {Case{2, 302, 137}, Case{9, 302, 137}, Case{3, 303, 126}, Case{8, 303, 126},
                          Case{10, 303, 126}, Case{4, 303, 128}, Case{11, 303, 128}, Case{5, 301, 141},
                          Case{6, 301, 135}, Case{13, 301, 135}, Case{12, 301, 124}, Case{7, 303, 139}}) {
        const auto s = zv::plugin::BuildStatusText(state, result(c.icon), 5, false);
        EXPECT_EQ(s.statusCode, c.code) << c.icon;
        EXPECT_EQ(s.text.rfind(u"Signature is " + text(c.word) + u".\nSigned by Иванов Иван.\n", 0), 0u) << c.icon;
        // Text 306 appears only for code 137 (icons 2 and 9).
        EXPECT_EQ(s.text.find(text(306)) != std::u16string::npos, c.code == 137) << c.icon;
        // Text 310 appears for every code except 141 and 124.
        EXPECT_EQ(s.text.find(text(310)) != std::u16string::npos, c.code != 141 && c.code != 124) << c.icon;
        EXPECT_EQ(s.signerName, u"Иванов Иван");
    }
}

TEST_F(Status, ValidUnmodifiedSignature) {
    // Icon 5 with mod true and form 5 gives the full text: a header, a line naming CADES-T from
    // the form, then text 307.
    const auto s = zv::plugin::BuildStatusText(state, result(5, true, 5), 5, false);
    EXPECT_EQ(s.statusCode, 141u);
    EXPECT_EQ(s.text, u"Signature is VALID.\nSigned by Иванов Иван.\n- The signature was made in CADES-T format.\n- " +
                          text(307) + u"\n");
}

// The notes depend on both the icon and mod. Icon 6 with mod true gives 308, and icon 4 with mod
// true gives 313. Icon 5 without mod gives no 307, and icon 2 gives no 308 even with mod.
TEST_F(Status, ModificationNotesAndForms) {
    EXPECT_NE(zv::plugin::BuildStatusText(state, result(6, true, 93), 5, false).text.find(text(308)),
              std::u16string::npos);
    EXPECT_NE(zv::plugin::BuildStatusText(state, result(4, true, 1), 5, false).text.find(text(313)),
              std::u16string::npos);
    EXPECT_EQ(zv::plugin::BuildStatusText(state, result(5, false), 5, false).text.find(text(307)),
              std::u16string::npos);
    EXPECT_EQ(zv::plugin::BuildStatusText(state, result(2, true), 5, false).text.find(text(308)), std::u16string::npos);
}

TEST_F(Status, MissingPieces) {
    // For kinds 5 and 6, a null result and an empty one both give just text 122 and a newline.
    EXPECT_EQ(zv::plugin::BuildStatusText(state, nullptr, 5, false).text, text(122) + u"\n");
    EXPECT_EQ(zv::plugin::BuildStatusText(state, FakeHost::asDict(host.dict()), 6, false).text, text(122) + u"\n");
    FakeDict* noAdbe = host.dict();
    host.putInteger(*noAdbe, "digest", 7);
    // A result with no ADBE sub-dictionary gives text 123 followed by the 310 line, with no
    // "Signature is" header.
    EXPECT_EQ(zv::plugin::BuildStatusText(state, FakeHost::asDict(noAdbe), 5, false).text,
              text(123) + u"- " + text(310) + u"\n");
    const auto noIcon = zv::plugin::BuildStatusText(state, result(std::nullopt), 5, false);
    // A missing icon gives code 139. The header then reads UNKNOWN and has text 122 inserted
    // before "Signed by".
    EXPECT_EQ(noIcon.statusCode, 139u);
    EXPECT_EQ(noIcon.text.rfind(u"Signature is UNKNOWN. " + text(122) + u"Signed by ", 0), 0u);
}

TEST_F(Status, PropertiesKindAddsDetailsAndTheErrorMessage) {
    FakeDict* d = FakeHost::of(result(5));
    host.putText(*d, "errorMessage", u"Сбой");
    const auto s = zv::plugin::BuildStatusText(state, FakeHost::asDict(d), 6, true);
    EXPECT_EQ(s.errorMessage, u"Сбой");
    EXPECT_NE(s.text.find(u"- Validation error: Сбой\n"), std::u16string::npos);
    EXPECT_NE(s.text.find(u"- " + text(406) + u"\n- " + text(409) + u"\n- " + text(427) + u"\n"), std::u16string::npos);
    EXPECT_EQ(s.text.find(text(310)), std::u16string::npos);
    // With the properties flag clear, errorMessage stays empty even though the dictionary carries
    // one.
    EXPECT_TRUE(zv::plugin::BuildStatusText(state, FakeHost::asDict(d), 6, false).errorMessage.empty());
}

TEST_F(Status, ValidationTextByKind) {
    // takeText reads the returned host text and releases it, which the liveDicts check at the end
    // relies on.
    auto ask = [&](const ZvDict* d, std::int32_t kind) {
        return host.takeText(handler->GetValidationText(const_cast<ZvDict*>(d), kind));
    };
    FakeDict* d = host.dict();
    host.putInteger(*d, "trustFlags", 0xFFFF);
    host.putInteger(*d, "id", 4);
    // Kind 7 gives no text at all: the handler returns nullptr, not an empty string.
    EXPECT_EQ(handler->GetValidationText(FakeHost::asDict(d), 7), nullptr);
    EXPECT_EQ(ask(FakeHost::asDict(d), 8), text(409));
    EXPECT_EQ(ask(FakeHost::asDict(d), 2), text(415));
    EXPECT_EQ(ask(FakeHost::asDict(d), 5), u"- " + text(407) + u"\n- " + text(409));
    host.putInteger(*d, "idFull", 10);
    host.putInteger(*d, "trustFlags", 5);
    EXPECT_EQ(ask(FakeHost::asDict(d), 10), text(410) + u" " + text(423));
    // Kinds 6 and 4 answer with a fixed text even without a dictionary.
    EXPECT_EQ(ask(nullptr, 6), u"- " + text(401) + u"\n- " + text(408));
    EXPECT_EQ(ask(nullptr, 4), text(412));
    struct Detail {
        std::int32_t idFull;
        std::uint32_t code;
    };
    // The detail text follows idFull: 1 gives 416, 3 gives 418, 6 gives 419 and 14 gives 427.
    for (const Detail& c : {Detail{1, 416}, Detail{3, 418}, Detail{6, 419}, Detail{14, 427}}) {
        host.putInteger(*d, "idFull", c.idFull);
        EXPECT_EQ(ask(FakeHost::asDict(d), 8), text(410) + u" " + text(c.code)) << c.idFull;
    }
    // For these idFull values, kind 9 gives text 410 with no detail text after it.
    for (std::int32_t none : {0, 4, 5, 15}) {
        host.putInteger(*d, "idFull", none);
        EXPECT_EQ(ask(FakeHost::asDict(d), 9), text(410)) << none;
    }
    EXPECT_EQ(host.liveDicts, 0);
}

TEST(SigningTime, PdfDateAsShown) {
    // "D:" followed by 14 digits and a suffix of 7 characters (+03'00') or 6 characters (123456)
    // is reformatted as "YYYY/MM/DD HH:mm:SS suffix". Suffixes of 1 character (Z) or 5 characters
    // come back unchanged.
    EXPECT_EQ(zv::plugin::formatSigningTime(u"D:20220502014957+03'00'"), u"2022/05/02 01:49:57 +03'00'");
    EXPECT_EQ(zv::plugin::formatSigningTime(u"D:20220502014957Z"), u"D:20220502014957Z");
    EXPECT_EQ(zv::plugin::formatSigningTime(u"D:2022050201495712345"), u"D:2022050201495712345");
    EXPECT_EQ(zv::plugin::formatSigningTime(u"D:20220502014957123456"), u"2022/05/02 01:49:57 123456");
}

// Reuses Status's result builder to feed the dialog requests.
class Dialogs : public Status {};

TEST_F(Dialogs, StatusDialogAndItsPropertiesButton) {
    // The request's last field is the handler's output. It is set from the core's answer to the
    // status dialog.
    ZvValidationDialogRequest r{sizeof r, nullptr, const_cast<ZvDict*>(result(2)), 0};
    ASSERT_EQ(handler->ShowValidationDialog(nullptr, &r), 1);
    EXPECT_EQ(r.showProperties, 0);
    ASSERT_EQ(core.statusShown.size(), 1u);
    // Icon 2 gives code 137, the code the status dialog is shown with.
    EXPECT_EQ(core.statusShown[0].first, 137u);
    core.validationStatusAnswer = true;
    // Once the fake core answers true, the same request comes back asking for the properties.
    ASSERT_EQ(handler->ShowValidationDialog(nullptr, &r), 1);
    EXPECT_EQ(r.showProperties, 1);
}

TEST_F(Dialogs, PropertiesDialogGetsCertificatesTimeAndTexts) {
    FakeDict* certificates = host.dict();
    host.putBinary(FakeHost::asDict(certificates), "0", host.allocate(2), 2);
    host.putBinary(FakeHost::asDict(certificates), "1", host.allocate(3), 3);
    FakeDict* info = host.dict();
    host.putString(FakeHost::asDict(info), "M", "D:20220502014957+03'00'");
    // The reason is stored CP1251-encoded and is expected back as UTF-16 in the texts below.
    host.putString(FakeHost::asDict(info), "Reason", cp1251(u"Согласовано"));
    ZvPropertiesDialogRequest r{sizeof r,
                                nullptr,
                                FakeHost::asDict(certificates),
                                const_cast<ZvDict*>(result(5)),
                                FakeHost::asDict(host.dict()),
                                FakeHost::asDict(info),
                                9};
    ASSERT_EQ(handler->ShowPropertiesDialog(nullptr, &r), 1);
    EXPECT_EQ(r.answer, 3);
    // The lengths follow the certificates dictionary's keys in order: "0" then "1".
    EXPECT_EQ(core.propertiesCertificates.size(), 5u);
    EXPECT_EQ(core.propertiesLengths, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_TRUE(core.propertiesToken.empty());
    // The bitmap is the status code of icon 5, which is 141.
    EXPECT_EQ(core.propertiesBitmap, 141u);
    // The order is the signer name from ADBE, the signing time formatted from "M", two unavailable
    // entries, the decoded reason, then an empty text.
    EXPECT_EQ(core.propertiesTexts,
              (std::vector<std::u16string>{u"Иванов Иван", u"2022/05/02 01:49:57 +03'00'", u"Not avalible",
                                           u"Not avalible", u"Согласовано", u""}));

    // With a time stamp its time is the signing time.
    FakeDict* props = host.dict();
    // A time-stamp token in the properties is passed to the core, and its time replaces the "M"
    // time as the signing time.
    host.putBinary(FakeHost::asDict(props), "timestampBinary", host.allocate(4), 4);
    host.putString(FakeHost::asDict(props), "timestampTime", "2024-01-01 12:00:00");
    r.properties = FakeHost::asDict(props);
    ASSERT_EQ(handler->ShowPropertiesDialog(nullptr, &r), 1);
    EXPECT_EQ(core.propertiesToken.size(), 4u);
    EXPECT_EQ(core.propertiesTexts[1], u"2024-01-01 12:00:00");
}

TEST_F(Dialogs, PropertiesWithoutCertificatesIsAnAlert) {
    FakeDict* certificates = host.dict();
    // Only key "1" is present. Without "0", the handler raises an alert, answers 0 and never
    // reaches the dialog.
    host.putBinary(FakeHost::asDict(certificates), "1", host.allocate(3), 3);
    ZvPropertiesDialogRequest r{sizeof r,
                                nullptr,
                                FakeHost::asDict(certificates),
                                const_cast<ZvDict*>(result(5)),
                                FakeHost::asDict(host.dict()),
                                FakeHost::asDict(host.dict()),
                                9};
    ASSERT_EQ(handler->ShowPropertiesDialog(nullptr, &r), 1);
    EXPECT_EQ(r.answer, 0);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].second, u"The certificate wasn't found.");
    EXPECT_TRUE(core.propertiesTexts.empty());
    // No signing time at all: "not defined".
    FakeDict* good = host.dict();
    // With "0" present but no "M" in the info dictionary, the signing time is shown as "not
    // defined".
    host.putBinary(FakeHost::asDict(good), "0", host.allocate(1), 1);
    r.certificates = FakeHost::asDict(good);
    ASSERT_EQ(handler->ShowPropertiesDialog(nullptr, &r), 1);
    EXPECT_EQ(core.propertiesTexts[1], u"not defined");
    // Every dictionary the handler opened across both calls has been released.
    EXPECT_EQ(host.liveDicts, 0);
}

}  // namespace
}  // namespace plugintest
