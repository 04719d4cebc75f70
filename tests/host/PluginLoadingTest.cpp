// Loading the test plug-in: the handshake, the table request rule, the host
// identity, protected mode and the sandbox table.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "HostTestSupport.h"
#include "host/Host.h"
#include "registry/Hive.h"

using namespace hosttest;

namespace {

class PluginLoading : public ::testing::Test {
protected:
    // The user hive goes into this test's scratch folder, overwriting any earlier value, so
    // productKeyExists reads a database that only this test has written.
    void SetUp() override { ::setenv("ZVPDF_USER_HIVE", (scratch_ / "user.db").c_str(), 1); }

    // The plug-in folder is always set here, whatever the caller's options held.
    std::unique_ptr<zv::host::Host> load(zv::host::HostOptions options = {}) {
        options.pluginFolder = pluginFolder();
        auto host = std::make_unique<zv::host::Host>(options);
        host->loadPlugins();
        return host;
    }
    // Any exception, such as a hive that was never created, counts as the key being absent.
    static bool productKeyExists() {
        try {
            return zv::registry::Hive::open(zv::registry::HiveId::CurrentUser, zv::registry::Access::Read)
                .keyExists(u"Software\\Zarvena\\PDF\\");
        } catch (const std::exception&) {
            return false;
        }
    }
    Scratch scratch_;
};

TEST_F(PluginLoading, DefaultHostGrantsEveryTableAndTheHandlerRegisters) {
    auto host = load();
    ASSERT_EQ(host->plugins().size(), 1u);
    EXPECT_TRUE(host->plugins()[0].initialised) << host->plugins()[0].failure;
    TestPluginState* state = pluginState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->answeredHandshake, 0x20000u);
    // The number of granted tables is checked as well as two of their versions.
    EXPECT_EQ(state->granted.size(), 14u);
    EXPECT_EQ(state->granted["AcroSupport"], 0x80000);
    EXPECT_EQ(state->granted["PDSysFont"], 0x40000);
    EXPECT_EQ(state->product, "Exchange-Pro");
    EXPECT_EQ(state->major, 20);
    EXPECT_EQ(state->track, 20);
    EXPECT_FALSE(state->sandboxed);
    // An unsandboxed host lets the plug-in write its product key into the redirected user hive.
    EXPECT_TRUE(productKeyExists());
    ASSERT_NE(host->handler(), nullptr);
    EXPECT_EQ(host->handlerName(host->handler()), "Zarvena PDF");
    EXPECT_TRUE(host->menus().execute("ZRVN:ZvTestPlugin"));
    EXPECT_TRUE(state->aboutRun);
    host.reset();  // unload unregisters the handler before the library goes
}

TEST_F(PluginLoading, HandshakeAndTableRequestsFollowTheRule) {
    struct Case {
        const char* name;
        std::function<void(zv::host::HostOptions&)> change;
        bool loads;
        const char* missing;
    } cases[] = {
        {"newer handshake", [](auto& o) { o.handshakeVersion = 0x30000; }, true, ""},
        {"older handshake", [](auto& o) { o.handshakeVersion = 0x10000; }, false, ""},
        {"Cos too old", [](auto& o) { o.tables[2].version = 0x50000; }, false, "Cos"},
        {"support table too old", [](auto& o) { o.tables[0].version = 0x70000; }, false, "AcroSupport"},
        {"versions not reported", [](auto& o) { o.reportsTableVersions = false; }, false, "AcroSupport"},
        {"no Forms table", [](auto& o) { o.tables.erase(o.tables.begin() + 16); }, false, ""},
        {"track 21", [](auto& o) { o.track = 21; }, true, ""},
    };
    // Each case loads a new host from default options with only one setting changed.
    for (const Case& c : cases) {
        zv::host::HostOptions options;
        c.change(options);
        auto host = load(options);
        // Every case expects exactly one plug-in, so index 0 is it.
        EXPECT_EQ(host->plugins()[0].initialised, c.loads) << c.name << ": " << host->plugins()[0].failure;
        EXPECT_EQ(host->handler() != nullptr, c.loads) << c.name;
        // The setup failure is checked only when the case names a missing table and the plug-in
        // left state behind.
        if (TestPluginState* state = pluginState(); state != nullptr && *c.missing) {
            EXPECT_EQ(state->setupFailure, c.missing) << c.name;
        }
        // Only this case checks that the changed track number reached the plug-in.
        if (std::string(c.name) == "track 21") {
            EXPECT_EQ(pluginState()->track, 21);
        }
    }
}

TEST_F(PluginLoading, ProtectedModeDeniesSettingsAndStartsTheBroker) {
    // A stand-in broker that records how it was started.
    const fs::path bin = scratch_ / "bin";
    fs::create_directories(bin);
    // The script records its arguments and environment, then touches a marker file, so the test
    // can tell when it has finished.
    writeFile(bin / "zvpdfbroker", "#!/bin/sh\necho \"$@\" > " + sh(scratch_ / "args") + "\nenv > " +
                                       sh(scratch_ / "env") + "\ntouch " + sh(scratch_ / "done") + "\n");
    ::chmod((bin / "zvpdfbroker").c_str(), 0755);

    zv::host::HostOptions options;
    options.product = "Reader";
    options.majorVersion = 10;
    options.protectedMode = true;
    options.brokerFolder = bin;
    {
        auto host = load(options);
        EXPECT_TRUE(host->plugins()[0].initialised) << host->plugins()[0].failure;
        TestPluginState* state = pluginState();
        EXPECT_TRUE(state->sandboxed);
        // The sandboxed Reader 10 host reports a track of 0.
        EXPECT_EQ(state->track, 0);
        ASSERT_FALSE(state->channel.empty());
        // The sandboxed plug-in must not write the product key to the hive.
        EXPECT_FALSE(productKeyExists());
        // The host ends its brokers with itself: let this one finish first.
        for (int i = 0; i < 500 && !fs::exists(scratch_ / "done"); ++i) ::usleep(10000);
    }
    // Once the host has gone, the read-only hive variable must not remain in this process's
    // environment.
    EXPECT_EQ(std::getenv(zv::host::kUserHiveReadOnlyVariable), nullptr);
    const std::string args = readFile(scratch_ / "args");
    // rfind with a start position of 0 matches only at the front, so this checks that the
    // arguments begin with the ipc option.
    EXPECT_EQ(args.rfind("--ipc=zvpdf-", 0), 0u) << args;
    // The broker is given this process's own id, because the host runs inside the test process.
    EXPECT_NE(args.find(" --proc=" + std::to_string(::getpid())), std::string::npos) << args;
    EXPECT_EQ(readFile(scratch_ / "env").find(zv::host::kUserHiveReadOnlyVariable), std::string::npos)
        << "the broker runs outside the sandbox";

    // Never sandboxed below the protected versions, whatever the hive says.
    options.product = "Exchange";
    // Exchange 19 keeps protectedMode set, yet it must load unsandboxed.
    options.majorVersion = 19;
    {
        auto host = load(options);
        EXPECT_TRUE(host->plugins()[0].initialised);
        EXPECT_FALSE(pluginState()->sandboxed);
        EXPECT_FALSE(productKeyExists());
    }
    // A sandboxed host without the sandbox table: the plug-in says so and stays out.
    options.product = "Reader";
    options.majorVersion = 11;
    // Dropping the last table assumes that the sandbox table comes last in the default list.
    options.tables.pop_back();
    auto host = load(options);
    EXPECT_FALSE(host->plugins()[0].initialised);
    // The plug-in refuses to load and tells the user why in a single alert.
    ASSERT_EQ(host->alerts().size(), 1u);
}

}  // namespace
