/*
 * Checks how the wizard's settings are loaded from and saved to the current-user registry hive
 * under one key. It covers defaults on first run or with unreadable data, per-value type and
 * format rules, flag normalisation, save order, and the special handling of the certificate and
 * PIN. Each test points ZVPDF_USER_HIVE and XDG_STATE_HOME at its own scratch folder, so the hive
 * file and the default log folder are private to it. Values are written straight into the hive,
 * then loadSettings fills a WizardModel whose fields are compared, and saveSettings is checked by
 * reading the hive back.
 */
#include "wizard/WizardSettings.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pki/openssl/GostEngine.h"
#include "pki/openssl/OpenSslPtr.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"
#include "support/ScratchDir.h"
#include "wizard/WizardModel.h"

namespace zv::wizard {
namespace {

namespace fs = std::filesystem;
using registry::Value;
namespace type = registry::type;

// The key that loadSettings and saveSettings use, as the round-trip test relies on.
constexpr std::u16string_view kKey = u"Software\\Zarvena\\PDF";

using Bytes = std::vector<std::uint8_t>;

// A self-signed GOST R 34.10-2012 certificate, as the users' keys carry.
Bytes gostCertificate() {
    // Built on first call and cached in a static, so every test in the process shares one
    // certificate. The load keeps only bytes that parse as exactly one certificate, so random
    // bytes would not do.
    static const Bytes der = [] {
        // Loads the GOST engine so that the 2012 key and digest algorithms are available before
        // the key context is made.
        pki::gostEngine();
        const pki::EvpPkeyCtxPtr context(EVP_PKEY_CTX_new_id(NID_id_GostR3410_2012_256, nullptr));
        if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
            EVP_PKEY_CTX_ctrl_str(context.get(), "paramset", "A") <= 0)
            throw std::runtime_error("no GOST key generation");
        EVP_PKEY* rawKey = nullptr;
        if (EVP_PKEY_keygen(context.get(), &rawKey) != 1) throw std::runtime_error("no GOST key");
        const pki::EvpPkeyPtr key(rawKey);
        const pki::X509Ptr cert(X509_new());
        // Version value 2 is X.509 v3; the serial number is 7.
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 7);
        // Valid from now for one day (86400 seconds).
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Подписант"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, and the key signs its own certificate, making it
        // self-signed.
        X509_set_issuer_name(cert.get(), name);
        X509_set_pubkey(cert.get(), key.get());
        if (X509_sign(cert.get(), key.get(), EVP_get_digestbynid(NID_id_GostR3411_2012_256)) <= 0)
            throw std::runtime_error("GOST certificate not signed");
        unsigned char* out = nullptr;
        // With `out` null, i2d_X509 allocates the buffer itself. The bytes are copied out and the
        // buffer is released with OPENSSL_free.
        const int length = i2d_X509(cert.get(), &out);
        if (length <= 0) throw std::runtime_error("certificate not encoded");
        Bytes bytes(out, out + length);
        OPENSSL_free(out);
        return bytes;
    }();
    return der;
}

// Encodes each UTF-16 unit low byte first, with no terminating zero; the tests use it to build
// text values that lack their end.
Bytes utf16le(std::u16string_view text) {
    Bytes data;
    for (const char16_t unit : text) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return data;
}

// Every test gets a hive and a log base of its own, so that tests of this
// binary running side by side never share one.
class WizardSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hive location comes from ZVPDF_USER_HIVE and the default log base from
        // XDG_STATE_HOME, and both point into this test's scratch folder.
        hivePath_ = scratch_ / "user.db";
        ::setenv("ZVPDF_USER_HIVE", hivePath_.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (scratch_ / "state").c_str(), 1);
    }

    // A fresh handle on every call, so each store sees the file as it is now; tests delete it
    // between cases.
    registry::Hive hive() { return registry::Hive::open(registry::HiveId::CurrentUser, registry::Access::Write); }
    void store(std::u16string_view name, std::uint32_t valueType, const Bytes& data) {
        hive().setValue(kKey, name, valueType, data);
    }
    void storeText(std::u16string_view name, std::u16string_view text) {
        store(name, type::kString, registry::textData(text));
    }
    void storeNumber(std::u16string_view name, std::uint32_t number) {
        store(name, type::kDword, registry::dwordData(number));
    }
    // All values under kKey, in the order the hive returns them, which
    // SaveWritesEveryValueInTableOrder takes as write order.
    std::vector<Value> stored() { return hive().values(kKey); }
    // Searches by name and returns nullopt when the value is absent, so comparing against a Value
    // also fails when the value is missing.
    std::optional<Value> storedValue(std::u16string_view name) {
        for (Value& value : stored())
            if (value.name == name) return value;
        return std::nullopt;
    }

    // The default log folder: the program's logs folder under XDG_STATE_HOME, ending in a slash.
    std::u16string defaultLog() const { return utf16((scratch_ / "state" / "zarvena" / "logs").string() + "/"); }
    // Widens byte by byte, so it is only correct for ASCII text such as the scratch paths.
    static std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

    // The first-run state of every stored field.
    void expectDefaults(const WizardModel& model) {
        const batch::BatchSettings& s = model.settings;
        for (const std::u16string* text : {&s.DirInForSign, &s.DirTrueForSign, &s.DirFalseForSign, &s.DirInForVerify,
                                           &s.DirTrueForVerify, &s.DirFalseForVerify, &s.CurrentTSP,
                                           &s.AppearanceTemplate, &s.LogoPath, &s.Reason, &s.Location, &s.Contact})
            EXPECT_TRUE(text->empty());
        EXPECT_EQ(s.DirLog, defaultLog());
        EXPECT_TRUE(s.Cert.empty());
        // The nonzero defaults: CadesType, AppearanceType and PageNumber are 1, the position is
        // 100,100 and the size is 200 by 100. Every switch is 0 and every text is empty except
        // DirLog.
        EXPECT_EQ(s.CadesType, 1);
        EXPECT_EQ(s.AppearanceType, 1);
        EXPECT_EQ(s.PageNumber, 1);
        EXPECT_EQ(s.CoordX, 100);
        EXPECT_EQ(s.CoordY, 100);
        EXPECT_EQ(s.AppearanceWidth, 200);
        EXPECT_EQ(s.AppearanceHeight, 100);
        for (const std::int32_t number : {s.IsCertified, s.LockAfterSign, s.Permissions, s.IgnoreErrors, s.VerifyAll,
                                          s.RewriteFileOnSign, s.RewriteFileOnVerify})
            EXPECT_EQ(number, 0);
        EXPECT_FALSE(model.hideStartPage);
    }

    // A model whose every stored field differs from its default.
    static void fillWithOddValues(WizardModel& model) {
        // Loading over these values proves that the load sets every field, rather than keeping
        // whatever the model already held.
        batch::BatchSettings& s = model.settings;
        s.DirInForSign = u"/in/sign";
        s.DirTrueForSign = u"/true/sign";
        s.DirLog = u"/log";
        s.DirFalseForSign = u"/false/sign";
        s.DirInForVerify = u"/in/verify";
        s.DirTrueForVerify = u"/true/verify";
        s.DirFalseForVerify = u"/false/verify";
        s.CadesType = 3;
        s.CurrentTSP = u"http://tsp";
        s.AppearanceType = 4;
        s.PageNumber = 5;
        s.CoordX = 6;
        s.CoordY = 7;
        s.AppearanceWidth = 8;
        s.AppearanceHeight = 9;
        s.AppearanceTemplate = u"Шаблон";
        s.LogoPath = u"/logo.jpg";
        s.IsCertified = 1;
        s.LockAfterSign = 1;
        s.Reason = u"Причина";
        s.Location = u"Место";
        s.Contact = u"Контакт";
        s.Permissions = 2;
        s.IgnoreErrors = 1;
        s.VerifyAll = 1;
        s.RewriteFileOnSign = 1;
        s.RewriteFileOnVerify = 1;
        model.hideStartPage = true;
    }

    // Per-test scratch folder holding the hive file and the state base.
    testsupport::ScratchDir scratch_{"wizard-settings"};
    // Where the hive file goes; tests remove it to start again from an empty hive.
    fs::path hivePath_;
};

TEST_F(WizardSettingsTest, FirstRunTakesTheDefaultsAndCreatesNothing) {
    WizardModel model;
    fillWithOddValues(model);
    // Even a model holding a certificate and odd values comes out with every default, and loading
    // must not create the hive file.
    model.settings.Cert = gostCertificate();
    loadSettings(model);
    expectDefaults(model);
    EXPECT_FALSE(fs::exists(hivePath_));
}

TEST_F(WizardSettingsTest, UnreadableHiveOrKeyGivesTheDefaults) {
    const struct {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"key missing", [&] { hive().setValue(u"Software\\Other", u"CoordX", type::kDword, registry::dwordData(5)); }},
        {"damaged hive", [&] { scratch_.write("user.db", std::string(4096, 'x')); }},
        {"folder in the hive's place", [&] { fs::create_directory(hivePath_); }},
    };
    // Each case starts with no hive and then makes one that loading cannot use: another key only,
    // 4096 bytes of junk, or a directory at the hive's path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hivePath_);
        c.prepare();
        WizardModel model;
        fillWithOddValues(model);
        loadSettings(model);
        expectDefaults(model);
    }
}

TEST_F(WizardSettingsTest, LogDefaultFollowsTheStateFolder) {
    // A relative XDG_STATE_HOME is ignored, as the base directory rules ask.
    const fs::path home = scratch_ / "home";
    ::setenv("HOME", home.c_str(), 1);
    // Both an unset and a relative XDG_STATE_HOME fall back to HOME/.local/state.
    for (const char* state : {static_cast<const char*>(nullptr), "relative/state"}) {
        if (state == nullptr)
            ::unsetenv("XDG_STATE_HOME");
        else
            ::setenv("XDG_STATE_HOME", state, 1);
        WizardModel model;
        loadSettings(model);
        EXPECT_EQ(model.settings.DirLog, utf16((home / ".local" / "state" / "zarvena" / "logs").string() + "/"));
    }
}

TEST_F(WizardSettingsTest, StoredValuesReachTheirFieldsAndComeBackUnderTheirNames) {
    const Bytes cert = gostCertificate();
    const std::vector<std::pair<std::u16string, std::u16string>> texts{
        {u"DirInForSign", u"/a"},      {u"DirTrueForSign", u"/b"},   {u"DirLog", u"/c"},
        {u"DirFalseForSign", u"/d"},   {u"DirInForVerify", u"/e"},   {u"DirTrueForVerify", u"/f"},
        {u"DirFalseForVerify", u"/g"}, {u"CurrentTSP", u"http://h"}, {u"AppearanceTemplate", u"Шаблон i"},
        {u"LogoPath", u"/j.jpg"},      {u"Reason", u"Причина k"},    {u"Location", u"Место l"},
        {u"Contact", u"Контакт m"},
    };
    const std::vector<std::pair<std::u16string, std::uint32_t>> numbers{
        {u"CadesType", 2},        {u"AppearanceType", 8},    {u"PageNumber", 3},          {u"CoordX", 11},
        {u"CoordY", 12},          {u"AppearanceWidth", 13},  {u"AppearanceHeight", 14},   {u"IsCertified", 1},
        {u"LockAfterSign", 1},    {u"Permissions", 3},       {u"IgnoreErrors", 1},        {u"VerifyAll", 1},
        {u"NotShowStartPage", 1}, {u"RewriteFileOnSign", 1}, {u"RewriteFileOnVerify", 1},
    };
    // Every value is stored with the type the load expects: texts as kString, numbers as kDword
    // and the certificate as kBinary.
    for (const auto& [name, text] : texts) storeText(name, text);
    for (const auto& [name, number] : numbers) storeNumber(name, number);
    store(u"Cert", type::kBinary, cert);

    WizardModel model;
    loadSettings(model);
    const batch::BatchSettings& s = model.settings;
    // Loaded fields are listed in the same order as `texts` and `numbers`, so index i pairs each
    // name with its field. NotShowStartPage maps to hideStartPage as 0 or 1.
    const std::vector<std::u16string> loadedTexts{
        s.DirInForSign,     s.DirTrueForSign,    s.DirLog,     s.DirFalseForSign,    s.DirInForVerify,
        s.DirTrueForVerify, s.DirFalseForVerify, s.CurrentTSP, s.AppearanceTemplate, s.LogoPath,
        s.Reason,           s.Location,          s.Contact};
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(loadedTexts[i], texts[i].second) << i;
    const std::vector<std::int32_t> loadedNumbers{s.CadesType,
                                                  s.AppearanceType,
                                                  s.PageNumber,
                                                  s.CoordX,
                                                  s.CoordY,
                                                  s.AppearanceWidth,
                                                  s.AppearanceHeight,
                                                  s.IsCertified,
                                                  s.LockAfterSign,
                                                  s.Permissions,
                                                  s.IgnoreErrors,
                                                  s.VerifyAll,
                                                  model.hideStartPage ? 1 : 0,
                                                  s.RewriteFileOnSign,
                                                  s.RewriteFileOnVerify};
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(loadedNumbers[i], static_cast<std::int32_t>(numbers[i].second)) << i;
    EXPECT_EQ(s.Cert, cert);

    // Saved into a fresh hive, each value lands under its own name again.
    fs::remove(hivePath_);
    // The save starts from no hive, so every value found afterwards came from saveSettings.
    saveSettings(model);
    for (const auto& [name, text] : texts)
        EXPECT_EQ(storedValue(name), (Value{name, type::kString, registry::textData(text)}));
    for (const auto& [name, number] : numbers)
        EXPECT_EQ(storedValue(name), (Value{name, type::kDword, registry::dwordData(number)}));
    EXPECT_EQ(storedValue(u"Cert"), (Value{u"Cert", type::kBinary, cert}));
}

TEST_F(WizardSettingsTest, MalformedOrMistypedValuesLeaveTheDefault) {
    const Bytes cert = gostCertificate();
    Bytes certWithTail = cert;
    certWithTail.push_back(0);
    Bytes oddText = registry::textData(u"abc");
    oddText.push_back(0);
    // Builds "ab", a zero unit, "c" and a final zero, so a reader that stops at the first zero
    // gets "ab".
    Bytes innerZero = utf16le(u"ab");
    innerZero.insert(innerZero.end(), {0, 0, 'c', 0, 0, 0});

    const struct {
        const char* what;
        std::u16string name;
        std::uint32_t valueType;
        Bytes data;
        std::function<void(const WizardModel&)> check;
    } cases[] = {
        {"number stored as text", u"CoordX", type::kString, registry::textData(u"250"),
         [](const WizardModel& m) { EXPECT_EQ(m.settings.CoordX, 100); }},
        {"number of two bytes", u"CoordY", type::kDword, Bytes{5, 0},
         [](const WizardModel& m) { EXPECT_EQ(m.settings.CoordY, 100); }},
        {"number stored as binary", u"AppearanceWidth", type::kBinary, registry::dwordData(5),
         [](const WizardModel& m) { EXPECT_EQ(m.settings.AppearanceWidth, 200); }},
        {"flag stored as text", u"IsCertified", type::kString, registry::textData(u"1"),
         [](const WizardModel& m) { EXPECT_EQ(m.settings.IsCertified, 0); }},
        {"own flag stored as text", u"NotShowStartPage", type::kString, registry::textData(u"1"),
         [](const WizardModel& m) { EXPECT_FALSE(m.hideStartPage); }},
        {"text stored as number", u"DirInForSign", type::kDword, registry::dwordData(0x002F),
         [](const WizardModel& m) { EXPECT_EQ(m.settings.DirInForSign, u""); }},
        {"log folder stored as number", u"DirLog", type::kDword, registry::dwordData(0x002F),
         [this](const WizardModel& m) { EXPECT_EQ(m.settings.DirLog, defaultLog()); }},
        {"text of odd byte length", u"Reason", type::kString, oddText,
         [](const WizardModel& m) { EXPECT_EQ(m.settings.Reason, u""); }},
        {"text without its terminating zero", u"Location", type::kString, utf16le(u"abc"),
         [](const WizardModel& m) { EXPECT_EQ(m.settings.Location, u""); }},
        {"log folder without its terminating zero", u"DirLog", type::kString, utf16le(u"/x"),
         [this](const WizardModel& m) { EXPECT_EQ(m.settings.DirLog, defaultLog()); }},
        {"empty log folder is taken", u"DirLog", type::kString, Bytes{},
         [](const WizardModel& m) { EXPECT_EQ(m.settings.DirLog, u""); }},
        {"expandable text taken unexpanded", u"DirInForVerify", type::kExpandString, registry::textData(u"%HOME%/in"),
         [](const WizardModel& m) { EXPECT_EQ(m.settings.DirInForVerify, u"%HOME%/in"); }},
        {"text ends at its first zero", u"Contact", type::kString, innerZero,
         [](const WizardModel& m) { EXPECT_EQ(m.settings.Contact, u"ab"); }},
        {"certificate bytes that are none", u"Cert", type::kBinary, Bytes{0x30, 0x03, 0x02, 0x01, 0x05},
         [](const WizardModel& m) { EXPECT_TRUE(m.settings.Cert.empty()); }},
        {"certificate with bytes after it", u"Cert", type::kBinary, certWithTail,
         [](const WizardModel& m) { EXPECT_TRUE(m.settings.Cert.empty()); }},
        {"certificate stored as text", u"Cert", type::kString, cert,
         [](const WizardModel& m) { EXPECT_TRUE(m.settings.Cert.empty()); }},
        {"empty certificate", u"Cert", type::kBinary, Bytes{},
         [](const WizardModel& m) { EXPECT_TRUE(m.settings.Cert.empty()); }},
    };
    // Each case stores one value into an empty hive and loads it over odd values. Numbers need
    // kDword with exactly four bytes. Text needs kString or kExpandString, taken unexpanded, with
    // an even length and a terminating zero, and it ends at its first zero; an empty value is
    // taken as empty text. Cert must be kBinary holding exactly one certificate. Any other value
    // leaves that field at its default.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(hivePath_);
        store(c.name, c.valueType, c.data);
        WizardModel model;
        fillWithOddValues(model);
        loadSettings(model);
        c.check(model);
    }
}

TEST_F(WizardSettingsTest, FlagsReadAsOneOthersAsStoredAndSavedSo) {
    const struct {
        std::u16string name;
        std::uint32_t stored;
        std::function<std::int32_t(const WizardModel&)> held;
        std::int32_t expected;
    } cases[] = {
        {u"IsCertified", 7, [](const WizardModel& m) { return m.settings.IsCertified; }, 1},
        {u"LockAfterSign", 0xFFFFFFFF, [](const WizardModel& m) { return m.settings.LockAfterSign; }, 1},
        {u"IgnoreErrors", 2, [](const WizardModel& m) { return m.settings.IgnoreErrors; }, 1},
        {u"NotShowStartPage", 0x100, [](const WizardModel& m) { return m.hideStartPage ? 1 : 0; }, 1},
        {u"VerifyAll", 7, [](const WizardModel& m) { return m.settings.VerifyAll; }, 7},
        {u"RewriteFileOnSign", 7, [](const WizardModel& m) { return m.settings.RewriteFileOnSign; }, 7},
        {u"RewriteFileOnVerify", 2, [](const WizardModel& m) { return m.settings.RewriteFileOnVerify; }, 2},
        {u"CoordX", 0xFFFFFFF6, [](const WizardModel& m) { return m.settings.CoordX; }, -10},
    };
    // IsCertified, LockAfterSign, IgnoreErrors and NotShowStartPage are flags: any nonzero value
    // (7, 0xFFFFFFFF, 2, 0x100) loads as 1 and is saved back as 1. VerifyAll and the two rewrite
    // switches keep their stored number. Numbers are signed, so 0xFFFFFFF6 loads as CoordX -10 and
    // is saved as the same four bytes.
    for (const auto& c : cases) storeNumber(c.name, c.stored);
    WizardModel model;
    loadSettings(model);
    saveSettings(model);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(c.held(model), c.expected);
        EXPECT_EQ(storedValue(c.name),
                  (Value{c.name, type::kDword, registry::dwordData(static_cast<std::uint32_t>(c.expected))}));
    }
}

TEST_F(WizardSettingsTest, SaveWritesEveryValueInTableOrder) {
    const std::vector<std::u16string> order{u"DirInForSign",
                                            u"DirTrueForSign",
                                            u"DirLog",
                                            u"DirFalseForSign",
                                            u"DirInForVerify",
                                            u"DirTrueForVerify",
                                            u"DirFalseForVerify",
                                            u"Cert",
                                            u"CadesType",
                                            u"CurrentTSP",
                                            u"AppearanceType",
                                            u"PageNumber",
                                            u"CoordX",
                                            u"CoordY",
                                            u"AppearanceWidth",
                                            u"AppearanceHeight",
                                            u"AppearanceTemplate",
                                            u"LogoPath",
                                            u"IsCertified",
                                            u"LockAfterSign",
                                            u"Reason",
                                            u"Location",
                                            u"Contact",
                                            u"Permissions",
                                            u"IgnoreErrors",
                                            u"VerifyAll",
                                            u"NotShowStartPage",
                                            u"RewriteFileOnSign",
                                            u"RewriteFileOnVerify"};
    // The value names in the hive's order after the save.
    const auto names = [&] {
        std::vector<std::u16string> out;
        for (const Value& value : stored()) out.push_back(value.name);
        return out;
    };

    WizardModel model;
    model.settings.Cert = gostCertificate();
    // A default model with a certificate writes all 29 values, with Cert between DirFalseForVerify
    // and CadesType.
    saveSettings(model);
    EXPECT_EQ(names(), order);
    // An empty text is stored as an empty string with its zero, not left out.
    EXPECT_EQ(storedValue(u"Reason"), (Value{u"Reason", type::kString, Bytes{0, 0}}));

    // With an empty certificate the save writes the other 28 values and leaves Cert out entirely.
    fs::remove(hivePath_);
    model.settings.Cert.clear();
    saveSettings(model);
    std::vector<std::u16string> withoutCert = order;
    withoutCert.erase(std::find(withoutCert.begin(), withoutCert.end(), u"Cert"));
    EXPECT_EQ(names(), withoutCert);
}

TEST_F(WizardSettingsTest, SaveWithoutCertificateKeepsTheStoredOne) {
    const Bytes cert = gostCertificate();
    store(u"Cert", type::kBinary, cert);
    WizardModel model;
    // A model without a certificate leaves the stored Cert untouched.
    saveSettings(model);
    EXPECT_EQ(storedValue(u"Cert"), (Value{u"Cert", type::kBinary, cert}));
    // Even bytes that are no certificate stay as they were.
    store(u"Cert", type::kBinary, Bytes{1, 2, 3});
    // Loading rejects these bytes, so the model's Cert stays empty and the save again leaves the
    // stored value alone.
    loadSettings(model);
    saveSettings(model);
    EXPECT_EQ(storedValue(u"Cert"), (Value{u"Cert", type::kBinary, Bytes{1, 2, 3}}));
}

TEST_F(WizardSettingsTest, PinIsNeverStored) {
    const std::u16string pin = u"Пин-12345678";
    WizardModel model;
    fillWithOddValues(model);
    model.settings.Cert = gostCertificate();
    model.pin = pin;
    model.settings.Pin = pin;
    saveSettings(model);

    // Every stored value is searched for the whole PIN in UTF-16, its digits in UTF-16, and its
    // digits as single bytes.
    const Bytes wide = utf16le(pin);
    const std::string narrowText = "12345678";
    const std::vector<Value> values = stored();
    // Without at least one stored value, the search below would pass without checking anything.
    ASSERT_FALSE(values.empty());
    for (const Value& value : values) {
        SCOPED_TRACE(std::string(value.name.begin(), value.name.end()));
        EXPECT_EQ(std::search(value.data.begin(), value.data.end(), wide.begin(), wide.end()), value.data.end());
        const Bytes digits = utf16le(u"12345678");
        EXPECT_EQ(std::search(value.data.begin(), value.data.end(), digits.begin(), digits.end()), value.data.end());
        EXPECT_EQ(std::search(value.data.begin(), value.data.end(), narrowText.begin(), narrowText.end()),
                  value.data.end());
    }
}

TEST_F(WizardSettingsTest, HiveThatCannotBeWrittenLeavesSaveQuiet) {
    const struct {
        const char* what;
        std::function<fs::path()> prepare;  // the hive's path
    } cases[] = {
        {"a file in place of its folder",
         [&] {
             scratch_.write("file", "not a folder");
             return scratch_ / "file" / "user.db";
         }},
        {"a folder in its place",
         [&] {
             fs::create_directories(scratch_ / "folder" / "user.db");
             return scratch_ / "folder" / "user.db";
         }},
        {"a damaged hive",
         [&] {
             scratch_.write("damaged.db", std::string(4096, 'x'));
             return scratch_ / "damaged.db";
         }},
    };
    // Each case points the hive at a path that cannot serve as a hive, and saveSettings must not
    // throw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = c.prepare();
        ::setenv("ZVPDF_USER_HIVE", path.c_str(), 1);
        WizardModel model;
        fillWithOddValues(model);
        model.settings.Cert = gostCertificate();
        EXPECT_NO_THROW(saveSettings(model));
    }
    // The save must also leave the damaged hive and the blocking file byte for byte as they were.
    EXPECT_EQ(scratch_.read("damaged.db"), std::string(4096, 'x'));
    EXPECT_EQ(scratch_.read("file"), "not a folder");
}

}  // namespace
}  // namespace zv::wizard
