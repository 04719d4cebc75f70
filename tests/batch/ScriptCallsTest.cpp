// The arguments of ZVSign and ZVVerify, and the appearance description.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <qpdf/JSON.hh>

#include <cstdio>
#include <memory>
#include <variant>

#include "batch/AppearanceText.h"
#include "batch/BatchError.h"
#include "batch/BatchSettings.h"
#include "batch/ScriptCalls.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

using zv::batch::BatchSettings;
using zv::batch::ScriptArgument;

namespace {

std::string utf8(const std::u16string& s) { return Zarvena::text::utf16ToUtf8(s); }

// The member of a JSON object (null when missing).
JSON member(const JSON& object, const std::string& key) {
    // Starts as JSON null, so a key that the object lacks gives null and the following getString
    // or getNumber returns false.
    JSON found = JSON::makeNull();
    object.forEachDictItem([&](const std::string& k, const JSON& v) {
        if (k == key) found = v;
    });
    return found;
}

std::optional<std::string> textOf(const ScriptArgument& a) {
    // std::get throws std::bad_variant_access when the argument holds another alternative, so a
    // wrong argument type fails the test instead of reading as text.
    const auto& s = std::get<std::optional<std::u16string>>(a);
    return s ? std::optional<std::string>(utf8(*s)) : std::nullopt;
}

// A stamp of appearance type 4 on page 1 with its box at 100,100 and a size of 200 by 100; the
// tests below change single fields of it.
BatchSettings stamp() {
    BatchSettings s;
    s.PageNumber = 1;
    s.CoordX = 100;
    s.CoordY = 100;
    s.AppearanceWidth = 200;
    s.AppearanceHeight = 100;
    s.AppearanceType = 4;
    return s;
}

TEST(AppearanceText, StatutoryStampAndTemplateFillTheirTemplates) {
    // The page is written zero-based (1 becomes "0"), and coords are x, y plus height, x plus
    // width, y: 100, 100+100=200, 100+200=300, 100.
    EXPECT_EQ(
        utf8(*zv::batch::appearanceText(stamp())),
        R"({"pageNumber": "0","coords" : [100,200,300,100],"customAppearance": { "appearanceType" : 4,"logoFile" : "" }})");
    BatchSettings t = stamp();
    t.AppearanceType = 8;
    t.PageNumber = 3;
    t.AppearanceTemplate = u"Штамп отдела";
    EXPECT_EQ(
        utf8(*zv::batch::appearanceText(t)),
        R"({"pageNumber": "2","coords" : [100,200,300,100],"appearanceFilter" : "Штамп отдела","customAppearance": { "appearanceType" : 8 }})");
    // These appearance types give an empty optional, meaning no description at all.
    for (const int type : {0, 1, 2, 16}) {
        BatchSettings n = stamp();
        n.AppearanceType = type;
        EXPECT_FALSE(zv::batch::appearanceText(n)) << type;
    }
    BatchSettings negative = stamp();
    negative.PageNumber = -5;
    // A negative page is written as given ("-5"), not reduced by one as page 1 is.
    EXPECT_NE(utf8(*zv::batch::appearanceText(negative)).find(R"("pageNumber": "-5")"), std::string::npos);
}

TEST(AppearanceText, LogoPathsAndTemplateNamesCannotBreakTheDescription) {
    const std::u16string logo = u"C:\\logos\\\"quoted\"\n\tлоготип\x01.jpg";
    BatchSettings s = stamp();
    s.LogoPath = logo;
    const std::string text = utf8(*zv::batch::appearanceText(s));
    EXPECT_NE(text.find(R"("logoFile" : "C:\\logos\\\"quoted\"\n\tлоготип\u0001.jpg")"), std::string::npos) << text;
    // A strict JSON parser reads back exactly the path that was given.
    const JSON parsed = JSON::parse(text);
    std::string value;
    ASSERT_TRUE(member(member(parsed, "customAppearance"), "logoFile").getString(value));
    EXPECT_EQ(value, utf8(logo));

    BatchSettings t = stamp();
    t.AppearanceType = 8;
    // The template text tries to close its JSON string and add a second customAppearance of type
    // 16; the parsed result must still give the whole text as appearanceFilter and keep type 8.
    t.AppearanceTemplate = u"a\",\"customAppearance\": {\"appearanceType\": 16}, \"x\": \"";
    const std::string injectedText = utf8(*zv::batch::appearanceText(t));
    const JSON injected = JSON::parse(injectedText);
    ASSERT_TRUE(member(injected, "appearanceFilter").getString(value));
    EXPECT_EQ(value, utf8(t.AppearanceTemplate));
    ASSERT_TRUE(member(member(injected, "customAppearance"), "appearanceType").getNumber(value));
    EXPECT_EQ(value, "8");
}

TEST(AppearanceText, AtMost511CharactersElseTheDocumentFails) {
    BatchSettings s = stamp();
    // frame is the length of the description with an empty logo path, so padding the path with 511
    // - frame characters reaches exactly the limit.
    const std::size_t frame = zv::batch::appearanceText(s)->size();
    s.LogoPath = std::u16string(511 - frame, u'x');
    EXPECT_EQ(zv::batch::appearanceText(s)->size(), 511u);
    s.LogoPath += u'x';
    try {
        zv::batch::appearanceText(s);
        FAIL() << "a 512-character description was made";
    } catch (const zv::batch::BatchError& e) {
        EXPECT_EQ(e.code(), Zarvena::win::ERROR_INSUFFICIENT_BUFFER);
    }
    // An escaped character counts as what is written.
    s.LogoPath = std::u16string(511 - frame - 1, u'x') + u"\\";
    EXPECT_THROW(zv::batch::appearanceText(s), zv::batch::BatchError);
}

struct PermissionCase {
    // mode is the expected argument 2 of signArguments; nullopt means that the argument holds
    // std::monostate.
    int certified, lock, permissions;
    std::optional<std::int32_t> mode;
};

TEST(ScriptCalls, SignArgumentsInCallOrder) {
    BatchSettings s = stamp();
    s.Cert.clear();  // none: empty text
    s.Pin = u"1234";
    s.Reason = u"Согласовано";
    s.Location = u"Москва";
    s.Contact = u"a@b.c";
    s.CurrentTSP = u"  \thttp://tsa.example/tsp \r\n";
    s.CadesType = 93;
    const auto args = zv::batch::signArguments(s);
    // Eleven arguments in call order: certificate, pin, mode, reason, location, contact, TSP
    // address, two flags, appearance description and CAdES type.
    ASSERT_EQ(args.size(), 11u);
    EXPECT_EQ(textOf(args[0]), "");
    EXPECT_EQ(textOf(args[1]), "1234");
    EXPECT_EQ(std::get<std::int32_t>(args[2]), 0);
    EXPECT_EQ(textOf(args[3]), "Согласовано");
    EXPECT_EQ(textOf(args[4]), "Москва");
    EXPECT_EQ(textOf(args[5]), "a@b.c");
    // The TSP address is passed with its leading and trailing spaces, tabs and line ends removed.
    EXPECT_EQ(textOf(args[6]), "http://tsa.example/tsp");
    EXPECT_EQ(std::get<bool>(args[7]), false);
    EXPECT_EQ(std::get<bool>(args[8]), false);
    EXPECT_NE(textOf(args[9]).value_or("").find("\"appearanceType\" : 4"), std::string::npos);
    EXPECT_EQ(std::get<std::uint32_t>(args[10]), 93u);

    s.AppearanceType = 2;
    // Without a description the argument is a null string, which textOf reads as nullopt, not as
    // an empty text.
    EXPECT_EQ(textOf(zv::batch::signArguments(s)[9]), std::nullopt) << "no description: the null string";

    // Not certified, the mode is the lock flag (0 or 1); certified, it is permissions plus one for
    // permissions 1 to 3 whatever the lock flag; certified with permissions 0 or 7, it is
    // std::monostate.
    const PermissionCase cases[] = {
        {0, 0, 0, 0},
        {0, 1, 0, 1},
        {1, 0, 1, 2},
        {1, 1, 1, 2},
        {1, 0, 2, 3},
        {1, 0, 3, 4},
        {1, 0, 0, std::nullopt},
        {1, 0, 7, std::nullopt},
    };
    for (const auto& c : cases) {
        s.IsCertified = c.certified;
        s.LockAfterSign = c.lock;
        s.Permissions = c.permissions;
        const ScriptArgument mode = zv::batch::signArguments(s)[2];
        if (c.mode)
            EXPECT_EQ(std::get<std::int32_t>(mode), *c.mode) << c.certified << c.lock << c.permissions;
        else
            EXPECT_TRUE(std::holds_alternative<std::monostate>(mode)) << c.permissions;
    }
}

// A self-signed EC certificate: any DER certificate will do for the hex.
std::vector<std::uint8_t> someCertificate() {
    // The unique_ptr deleters free the key and the certificate on every return path.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 0x1234);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Batch"), -1, -1, 0);
    // The issuer name is the subject name, so the certificate names itself as its signer, and it
    // is valid for one hour from now.
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    X509_sign(cert.get(), key.get(), EVP_sha256());
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the output buffer itself, which must be released
    // with OPENSSL_free once the bytes are copied.
    const int length = i2d_X509(cert.get(), &der);
    std::vector<std::uint8_t> bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

TEST(ScriptCalls, CertificateTextIsUpperCaseHexOfItsDer) {
    const std::vector<std::uint8_t> cert = someCertificate();
    std::string expected;
    for (const std::uint8_t b : cert) {
        char two[3];
        // Two upper-case hex digits per byte, so a byte of 0x0A gives "0A"; sizeof two leaves room
        // for the terminating null.
        std::snprintf(two, sizeof two, "%02X", b);
        expected += two;
    }
    EXPECT_EQ(utf8(zv::batch::certificateHex(cert)), expected);
    BatchSettings s;
    s.Cert = cert;
    EXPECT_EQ(textOf(zv::batch::signArguments(s)[0]), expected);
    // The same hex text is argument 0 of ZVSign and argument 2 of ZVVerify.
    EXPECT_EQ(textOf(zv::batch::verifyArguments(s)[2]), expected);
    s.VerifyAll = 1;
    EXPECT_EQ(textOf(zv::batch::verifyArguments(s)[2]), "") << "any signer: no certificate";
}

TEST(ScriptCalls, VerifyArgumentsFollowTheRequirements) {
    BatchSettings s;
    s.CadesType = 93;
    s.IsCertified = 1;
    auto args = zv::batch::verifyArguments(s);
    ASSERT_EQ(args.size(), 5u);
    // With CAdES type 93 and a certified document, the first two verify flags are true and the
    // last two are false.
    EXPECT_TRUE(std::get<bool>(args[0]));
    EXPECT_TRUE(std::get<bool>(args[1]));
    EXPECT_FALSE(std::get<bool>(args[3]));
    EXPECT_FALSE(std::get<bool>(args[4]));
    s.CadesType = 5;
    s.IsCertified = 0;
    s.VerifyAll = 1;
    // Changing CAdES type to 5, clearing IsCertified and setting VerifyAll at once turns the first
    // two flags false, empties the certificate text and sets the last flag.
    args = zv::batch::verifyArguments(s);
    EXPECT_FALSE(std::get<bool>(args[0]));
    EXPECT_FALSE(std::get<bool>(args[1]));
    EXPECT_EQ(textOf(args[2]), "");
    EXPECT_TRUE(std::get<bool>(args[4]));
}

}  // namespace
