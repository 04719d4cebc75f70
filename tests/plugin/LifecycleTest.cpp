// Handshake, table import, sandbox detection, init and unload against the
// host double.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "PluginFixture.h"
#include "ZarvenaPDF/Handshake.h"
#include "ZarvenaPDF/PluginLifecycle.h"
#include "ZarvenaPDF/TableImporter.h"
#include "registry/Hive.h"

namespace plugintest {
namespace {

namespace fs = std::filesystem;
using zv::plugin::PluginLifecycle;
using zv::plugin::TableImporter;

// The answer is the smaller of the offer and 0x20000, so 0x30000 gives 0x20000 and 0x10000 stays;
// setup is accepted only when both the answered version and the data's interfaceVersion are
// 0x20000.
TEST(Handshake, AnswersTheSmallerVersionAndSetsUpOnlyAt0x20000) {
    EXPECT_EQ(zv::plugin::answeredHandshake(0x30000), 0x20000u);
    EXPECT_EQ(zv::plugin::answeredHandshake(0x20000), 0x20000u);
    EXPECT_EQ(zv::plugin::answeredHandshake(0x10000), 0x10000u);
    ZvCoreTable core{};
    ZvSetupData data{sizeof(ZvSetupData), 0x20000, nullptr, &core, nullptr};
    EXPECT_TRUE(zv::plugin::setupAccepted(0x20000, &data));
    EXPECT_FALSE(zv::plugin::setupAccepted(0x10000, &data));
    data.interfaceVersion = 0x30000;
    EXPECT_FALSE(zv::plugin::setupAccepted(0x20000, &data));
}

// granted is importSetupTables' result; table and version name one table and the version
// HostTableSet keeps for it.
struct TableCase {
    const char* name;
    void (*arrange)(FakeHost&);
    bool granted;
    const char* table;     // a table to look at afterwards
    std::int32_t version;  // its recorded version (-1: not recorded)
};

// Each case changes one thing on a default host: a newer offer is kept at the host's version, a
// table reporting no version takes it from the request list, and a support table offered at
// 0x60000, a host with no versions, a low Win or a missing PDMetadata all refuse the import.
const TableCase kTableCases[] = {
    {"every_table_offered", [](FakeHost&) {}, true, "Cos", 0x60000},
    {"newer_table_reports_its_version", [](FakeHost& h) { h.offered["PDSysFont"] = 0x40005; }, true, "PDSysFont",
     0x40005},
    {"unreported_version_falls_back_to_the_list", [](FakeHost& h) { h.unreported = {"Core"}; }, true, "Core", 0x50000},
    {"support_table_too_old", [](FakeHost& h) { h.offered["AcroSupport"] = 0x60000; }, false, "AcroSupport", -1},
    {"host_without_versions", [](FakeHost& h) { h.reportsVersions = false; }, false, "AcroSupport", -1},
    {"win_below_minimum", [](FakeHost& h) { h.offered["Win"] = 0x40005; }, false, "Win", -1},
    {"metadata_missing", [](FakeHost& h) { h.offered.erase("PDMetadata"); }, false, "PDMetadata", -1},
};

class TableImport : public ::testing::TestWithParam<TableCase> {};

// A fresh host per case, changed by arrange before the import runs.
TEST_P(TableImport, FollowsTheRequestRule) {
    FakeHost host;
    GetParam().arrange(host);
    zv::plugin::HostTableSet tables;
    EXPECT_EQ(TableImporter(host, tables).importSetupTables(), GetParam().granted);
    EXPECT_EQ(tables.version(GetParam().table), GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableImport, ::testing::ValuesIn(kTableCases), CaseName());

// Removing AcroView stops the import there: PDSWrite is neither kept nor even requested, and
// AcroView itself was asked for at 0x60000 or more.
TEST(TableImportOrder, StopsAtTheFirstMissingTableAndNeverAsksBelowTheMinimum) {
    FakeHost host;
    host.offered.erase("AcroView");
    zv::plugin::HostTableSet tables;
    EXPECT_FALSE(TableImporter(host, tables).importSetupTables());
    EXPECT_FALSE(tables.has("PDSWrite"));
    for (const auto& [name, version] : host.importRequests) {
        EXPECT_NE(name, "PDSWrite");
        if (name == "AcroView") {
            EXPECT_GE(version, 0x60000u);
        }
    }
}

// A user hive of its own per test; "denied" plays a sandboxed host.
class HiveSandbox {
public:
    // mkdtemp fills the X's in place, hence pattern.data(); the hive path and the read-only flag
    // reach the hive code through the environment.
    explicit HiveSandbox(bool writable) {
        std::string pattern = (fs::temp_directory_path() / "zvplugin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        dir_ = pattern;
        ::setenv("ZVPDF_USER_HIVE", (dir_ / "user.db").c_str(), 1);
        if (writable)
            ::unsetenv("ZVPDF_USER_HIVE_READ_ONLY");
        else
            ::setenv("ZVPDF_USER_HIVE_READ_ONLY", "1", 1);
    }
    // Only the read-only flag is cleared here; errors removing the directory are swallowed through
    // the error_code.
    ~HiveSandbox() {
        ::unsetenv("ZVPDF_USER_HIVE_READ_ONLY");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The read-only flag is cleared before looking. A hive file that was never created means the
    // key was never written.
    bool settingsKeyExists() const {
        ::unsetenv("ZVPDF_USER_HIVE_READ_ONLY");
        if (!fs::exists(dir_ / "user.db")) return false;
        return zv::registry::Hive::open(zv::registry::HiveId::CurrentUser, zv::registry::Access::Read)
            .keyExists(u"Software\\Zarvena\\PDF\\");
    }

private:
    fs::path dir_;
};

// imported is importAndRegister's result, sandboxed the state it leaves, keyTouched whether the
// settings key was written to the hive.
struct SandboxCase {
    const char* name;
    const char* product;
    std::int16_t major;
    bool hiveWritable;
    bool sandboxTable;
    bool imported;
    bool sandboxed;
    bool keyTouched;
};

// Reader from 10 and Exchange from 20 count as sandboxed when the hive is denied; Reader 9,
// Exchange 19 and lower-case reader do not, and Exchange-Pro 20 with a writable hive writes the
// key instead. Without SandboxHFT a sandboxed Reader 11 cannot import and gets the Protected Mode
// alert.
const SandboxCase kSandboxCases[] = {
    {"reader_10_denied", "Reader", 10, false, true, true, true, false},
    {"reader_9_denied", "Reader", 9, false, true, true, false, false},
    {"exchange_19_never_asks", "Exchange", 19, false, true, true, false, false},
    {"exchange_20_denied", "Exchange", 20, false, true, true, true, false},
    {"exchange_pro_20_writable", "Exchange-Pro", 20, true, true, true, false, true},
    {"exchange_pro_19_denied", "Exchange-Pro", 19, false, true, true, false, false},
    {"product_case_matters", "reader", 11, false, true, true, false, false},
    {"reader_11_without_sandbox_table", "Reader", 11, false, false, false, true, false},
};

class SandboxDetection : public ::testing::TestWithParam<SandboxCase> {};

TEST_P(SandboxDetection, FollowsTheProtectedModeRule) {
    const SandboxCase& c = GetParam();
    HiveSandbox hive(c.hiveWritable);
    FakeHost host;
    host.product = c.product;
    host.major = c.major;
    if (!c.sandboxTable) host.offered.erase("SandboxHFT");
    FakeCore core;
    zv::plugin::PluginState state;
    state.host = &host;
    PluginLifecycle lifecycle(state, {});
    EXPECT_EQ(lifecycle.importAndRegister(), c.imported);
    EXPECT_EQ(state.sandboxed, c.sandboxed);
    EXPECT_EQ(state.product, c.product);
    EXPECT_EQ(hive.settingsKeyExists(), c.keyTouched);
    // Only a failed import shows an alert, and exactly one.
    if (!c.imported) {
        ASSERT_EQ(host.alerts.size(), 1u);
        EXPECT_EQ(host.alerts[0].second,
                  u"Failed to init settings. In order to use Zarvena PDF in Adobe Reader you should disable Protected "
                  u"Mode (Edit->Preferences->General) or update Adobe Reader version.");
    } else {
        EXPECT_TRUE(host.alerts.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SandboxDetection, ::testing::ValuesIn(kSandboxCases), CaseName());

// Missing handler tables fail the import with no alert, unlike the sandboxed case.
TEST(ImportAndRegister, FailsQuietlyWithoutTheHandlerTables) {
    for (const char* missing : {"PubSecHFT", "DigSigHFT", "Forms"}) {
        FakeHost host;
        host.offered.erase(missing);
        zv::plugin::PluginState state;
        state.host = &host;
        EXPECT_FALSE(PluginLifecycle(state, {}).importAndRegister()) << missing;
        EXPECT_TRUE(host.alerts.empty());
    }
}

// Its address is compared with the About item's proc; it never needs to run.
void onAboutForTest(void*) {}

// Init against the double: the fake core stands for the bound library.
class Init : public ::testing::Test {
protected:
    // Members are built in declaration order, so the hive sandbox sets the environment before the
    // host exists; services hand out the fake core as the bound library.
    void SetUp() override { state.host = &host; }

    bool run(bool sandboxed = false) {
        lifecycle = std::make_unique<PluginLifecycle>(state, services);
        if (!lifecycle->importAndRegister()) return false;
        // Set after importAndRegister because the import decides sandboxed itself; overriding it
        // here lets a test force the broker path.
        state.sandboxed = sandboxed;
        return lifecycle->init(reinterpret_cast<ZvProc>(&onAboutForTest));
    }

    HiveSandbox hive{true};
    FakeHost host;
    FakeCore core;
    zv::plugin::PluginState state;
    zv::plugin::LifecycleServices services{[this] { return static_cast<zv::core::IPdfCore*>(&core); }, nullptr};
    std::unique_ptr<PluginLifecycle> lifecycle;
};

TEST_F(Init, BindsReadsTheLanguageRegistersAndAddsTheAboutItem) {
    // Major 21 with extendedNumber 2100100000 gives track 21; unloading unregisters and destroys
    // 21 callbacks in all.
    host.major = 21;
    host.extendedNumber = 2100100000;
    ASSERT_TRUE(run());
    EXPECT_EQ(state.core, &core);
    EXPECT_EQ(state.track, 21);
    EXPECT_EQ(state.language, 1);
    ASSERT_EQ(core.defaultHandlerCalls.size(), 1u);
    EXPECT_EQ(core.defaultHandlerCalls[0], "Exchange-Pro/21/21");
    ASSERT_NE(host.aboutMenu(), nullptr);
    ASSERT_EQ(host.aboutMenu()->items.size(), 1u);
    EXPECT_EQ(host.aboutMenu()->items[0]->title, "ZarvenaPDF");
    EXPECT_EQ(host.aboutMenu()->items[0]->name, "ZRVN:ZarvenaPDF");
    EXPECT_EQ(host.aboutMenu()->items[0]->position, 9999);
    EXPECT_EQ(host.aboutMenu()->items[0]->proc, reinterpret_cast<ZvProc>(&onAboutForTest));
    EXPECT_TRUE(state.initMarker);
    ASSERT_EQ(host.registered.size(), 1u);
    EXPECT_EQ(host.registered[0]->size, ZV_HANDLER_RECORD_SIZE);

    EXPECT_TRUE(lifecycle->unload());
    EXPECT_TRUE(host.registered.empty());
    EXPECT_EQ(host.callbacksDestroyed, 21);
    EXPECT_FALSE(state.initMarker);
}

TEST_F(Init, TrackNumberOnlyFromMajor15) {
    // Below major 15 extendedVersion is never called and the track stays 0; trackOf keeps 7 as it
    // is and maps 3000100000 to 30.
    host.major = 14;
    ASSERT_TRUE(run());
    EXPECT_EQ(state.track, 0);
    EXPECT_EQ(host.extendedVersionCalls, 0);
    EXPECT_EQ(PluginLifecycle::trackOf(7), 7);
    EXPECT_EQ(PluginLifecycle::trackOf(3000100000u), 30);
}

// Only "EN" chooses English; an unknown tag or settings that cannot be read
// leave the plug-in on Russian, the default, with its handler registered.
TEST_F(Init, LanguageFromTheCoreElseTheDefault) {
    struct Case {
        std::u16string tag;
        bool ok;
        bool result;
        std::int32_t language;
    };
    // A tag counts only when the core read it: EN with ok false stays Russian. Each case builds
    // its own host, core and state so nothing carries over between cases.
    for (const Case& c : {Case{u"EN", true, true, 0}, Case{u"RU", true, true, 1}, Case{u"ru", false, true, 1},
                          Case{u"DE", false, true, 1}, Case{u"EN", false, true, 1}, Case{u"", false, true, 1}}) {
        FakeHost h;
        FakeCore k;
        k.language = c.tag;
        k.languageOk = c.ok;
        zv::plugin::PluginState s;
        s.host = &h;
        PluginLifecycle l(s, {[&] { return static_cast<zv::core::IPdfCore*>(&k); }, nullptr});
        ASSERT_TRUE(l.importAndRegister());
        EXPECT_EQ(l.init(nullptr), c.result) << Zarvena::text::utf16ToUtf8(c.tag);
        EXPECT_EQ(s.language, c.language);
        EXPECT_EQ(h.registered.empty(), !c.result);
        l.unload();
    }
}

TEST_F(Init, CoreThatCannotBeBoundFailsWithoutAMessage) {
    // A throwing bindCore makes init fail with no alert, no registration and no init marker.
    services.bindCore = []() -> zv::core::IPdfCore* { throw std::runtime_error("cannot bind libzvpdfcore.so"); };
    EXPECT_FALSE(run());
    EXPECT_TRUE(host.alerts.empty());
    EXPECT_TRUE(host.registered.empty());
    EXPECT_FALSE(state.initMarker);
}

TEST_F(Init, SandboxedHostUsesTheBrokersProxy) {
    // On a sandboxed host the broker's proxy replaces the bound core: it is connected once, the
    // language comes from it, and only it gets the default handler call.
    FakeCore proxy;
    proxy.language = u"EN";
    int connects = 0;
    services.connectBroker = [&](zv::plugin::PluginState&) {
        ++connects;
        return static_cast<zv::core::IPdfCore*>(&proxy);
    };
    host.product = "Reader";
    host.major = 11;
    ASSERT_TRUE(run(true));
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(state.core, &proxy);
    EXPECT_EQ(state.language, 0);
    EXPECT_EQ(proxy.defaultHandlerCalls.size(), 1u);
    EXPECT_TRUE(core.defaultHandlerCalls.empty());
    lifecycle->unload();
}

TEST_F(Init, BrokerThatCannotBeReachedFailsInit) {
    // A null proxy fails init before anything is registered.
    services.connectBroker = [](zv::plugin::PluginState&) -> zv::core::IPdfCore* { return nullptr; };
    host.product = "Reader";
    host.major = 11;
    EXPECT_FALSE(run(true));
    EXPECT_TRUE(host.registered.empty());
}

TEST_F(Init, MissingAboutMenuAndRefusedRegistrationAreNoErrors) {
    // Neither a missing About menu nor a refused registration fails init; the handler is left
    // unregistered with no callbacks.
    host.hasAboutMenu = false;
    host.acceptRegistration = false;
    EXPECT_TRUE(run());
    EXPECT_TRUE(host.registered.empty());
    EXPECT_FALSE(lifecycle->handler().registered());
    EXPECT_FALSE(lifecycle->handler().callbacksCreated());
    lifecycle->unload();
}

}  // namespace
}  // namespace plugintest
