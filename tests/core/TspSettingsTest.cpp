// The time-stamp service's credentials (line, file, address) and the
// network time-out as the user's hive and the environment set it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "../registry/TempHives.h"
#include "core/Settings.h"
#include "core/TspCredentials.h"
#include "pki/chain/ChainOptions.h"
#include "pki/chain/HttpClient.h"
#include "pki/chain/NetworkTimeout.h"
#include "pki/tsp/TspClient.h"
#include "pki/tsp/TspError.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"
#include "zvlib/WinError.h"

namespace zv::core {
namespace {

using namespace std::chrono_literals;
using pki::chain::HttpAuth;

std::string shown(const std::optional<HttpAuth>& auth) { return auth ? auth->user + "|" + auth->password : "none"; }

// --- one line of the file for a service ------------------------------------

TEST(TspCredentialsLine, PicksTheLineOfTheService) {
    const std::string file =
        "# time-stamp services\n"
        "\n"
        "http://a.example/tsp  alice  secret one\n"
        "   https://b.example/tsa/ bob pw2\r\n"
        "\t# http://c.example/tsp carol commented\n"
        "http://c.example/tsp\n"
        "http://d.example/tsp dave\n"
        "http://a.example/tsp later ignored\n";
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"http://a.example/tsp", "alice|secret one"},   // the password is the rest of the line
        {"http://a.example/tsp/", "alice|secret one"},  // one trailing '/' on the service's side
        {"https://b.example/tsa", "bob|pw2"},           // ... and on the file's side; CR of CRLF files dropped
        {"https://b.example/tsa/", "bob|pw2"},
        {"http://a.example/tsp//", "none"},  // only one
        {"http://A.example/tsp", "none"},    // compared exactly
        {"http://c.example/tsp", "none"},    // a line without a user, a comment
        {"http://d.example/tsp", "dave|"},   // a user with an empty password
        {"http://e.example/tsp", "none"},
        {"", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(credentialsLineFor(file, c.url)), c.expected) << c.url;
    EXPECT_EQ(shown(credentialsLineFor("http://x/ u p", "http://x")), "u|p") << "a last line without newline";
}

// --- the address's own user name and password --------------------------------

TEST(UrlCredentials, AreTakenOutOfTheAddress) {
    const struct {
        const char* url;
        const char* bare;
        const char* auth;
    } cases[] = {
        {"http://127.0.0.1:8080/tsa", "http://127.0.0.1:8080/tsa", "none"},
        {"http://host/", "http://host/", "none"},
        {"http://tsauser:s3cret@127.0.0.1:8080/tsa-auth", "http://127.0.0.1:8080/tsa-auth", "tsauser|s3cret"},
        {"https://u%40corp:p%3Aw%20x@tsa.example/a?b=1", "https://tsa.example/a?b=1", "u@corp|p:w x"},
        {"http://onlyuser@host/tsa", "http://host/tsa", "onlyuser|"},
        // curl cannot read it: what stands before '@' goes all the same.
        {"http://user:pa ss@ho st/tsa", "http://ho st/tsa", "none"},
    };
    for (const auto& c : cases) {
        const pki::chain::UrlCredentials split = pki::chain::splitUrlCredentials(c.url);
        EXPECT_EQ(split.url, c.bare) << c.url;
        EXPECT_EQ(shown(split.auth), c.auth) << c.url;
    }
}

// --- the credentials file ---------------------------------------------------

class TspCredentialsFile : public TempHives {
protected:
    std::filesystem::path write(const std::string& text, mode_t mode) {
        const auto file = root() / "tsp-credentials";
        std::ofstream(file) << text;
        EXPECT_EQ(::chmod(file.c_str(), mode), 0);
        return file;
    }
};

TEST_F(TspCredentialsFile, PrivateFileIsRead) {
    for (const mode_t mode : {0600, 0400}) {
        const auto file = write("http://tsa.example/tsp user pass\n", mode);
        EXPECT_EQ(shown(fileTspCredentials(file, "http://tsa.example/tsp/")), "user|pass") << std::oct << mode;
        EXPECT_EQ(shown(fileTspCredentials(file, "http://other.example/tsp")), "none");
    }
    EXPECT_EQ(shown(fileTspCredentials(root() / "missing", "http://tsa.example/tsp")), "none");
    EXPECT_EQ(shown(fileTspCredentials(root() / "missing" / "deeper", "http://tsa.example/tsp")), "none");
}

TEST_F(TspCredentialsFile, FileOthersMayUseOrThatIsNoFileIsRefused) {
    const std::string secret = "Pa55-word";
    const auto file = root() / "tsp-credentials";
    const struct {
        const char* name;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"0644", [&] { write("http://t/ u " + secret + "\n", 0644); }, "(mode 0644)"},
        {"0640", [&] { write("http://t/ u " + secret + "\n", 0640); }, "(mode 0640)"},
        {"0604", [&] { write("http://t/ u " + secret + "\n", 0604); }, "(mode 0604)"},
        {"0620", [&] { write("http://t/ u " + secret + "\n", 0620); }, "(mode 0620)"},
        {"folder", [&] { std::filesystem::create_directory(file); }, "is not a regular file"},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(file);
        c.make();
        try {
            fileTspCredentials(file, "http://t");
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const pki::tsp::TspError& e) {
            const std::string text = e.what();
            EXPECT_EQ(e.code(), Zarvena::win::TSP_E_BAD_REQUEST) << c.name;
            EXPECT_NE(text.find("credentials file " + file.string() + " "), std::string::npos) << text;
            EXPECT_NE(text.find(c.why), std::string::npos) << text;
            EXPECT_NE(text.find("chmod 600 " + file.string()), std::string::npos) << text;
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    }
}

TEST_F(TspCredentialsFile, LivesInTheUsersConfigurationFolder) {
    setEnv("XDG_CONFIG_HOME", (root() / "config").string());
    EXPECT_EQ(tspCredentialsFile(), root() / "config" / "zarvena" / "tsp-credentials");
    setEnv("XDG_CONFIG_HOME", "relative/ignored");
    setEnv("HOME", (root() / "home").string());
    EXPECT_EQ(tspCredentialsFile(), root() / "home" / ".config" / "zarvena" / "tsp-credentials");
}

// --- the network time-out ---------------------------------------------------

class NetworkTimeoutTest : public TempHives {};

TEST_F(NetworkTimeoutTest, EnvironmentThenUserSettingThenDefault) {
    const struct {
        std::optional<const char*> environment;
        std::optional<std::uint32_t> setting;
        std::chrono::seconds expected;
    } cases[] = {
        {std::nullopt, std::nullopt, 30s},
        {std::nullopt, 2, 2s},
        {std::nullopt, 600, 600s},
        {std::nullopt, 0, 30s},    // 0 is no time-out at all in libcurl: taken for a mistake
        {std::nullopt, 601, 30s},  // absurd
        {std::nullopt, 0xFFFFFFFF, 30s},
        {"5", 2, 5s},  // the environment wins
        {"5", std::nullopt, 5s},
        {"0", 2, 2s},  // an unusable override counts for nothing
        {"", 9, 9s},
        {"7s", 9, 9s},
        {"-3", 9, 9s},
        {" 4", 9, 9s},
        {"99999999999999999999", std::nullopt, 30s},
    };
    for (const auto& c : cases) {
        registry::Hive hive = registry::Hive::open(registry::HiveId::CurrentUser, registry::Access::Write);
        if (c.setting)
            hive.setValue(kProductKey, u"NetworkTimeout", registry::type::kDword, registry::dwordData(*c.setting));
        else if (hive.keyExists(kProductKey) && !hive.values(kProductKey).empty())
            hive.deleteValue(kProductKey, u"NetworkTimeout");
        setEnv(pki::kNetworkTimeoutVariable, c.environment ? std::optional<std::string>(*c.environment) : std::nullopt);
        const std::string label = std::string(c.environment.value_or("(unset)")) + " / " +
                                  (c.setting ? std::to_string(*c.setting) : "(none)");
        EXPECT_EQ(pki::networkTimeout(), c.expected) << label;
        // What every request is made with unless its caller says otherwise.
        const pki::ChainOptions chain;
        EXPECT_EQ(chain.connectTimeout, c.expected) << label;
        EXPECT_EQ(chain.totalTimeout, c.expected) << label;
        const pki::tsp::TspService service;
        EXPECT_EQ(service.connectTimeout, c.expected) << label;
        EXPECT_EQ(service.totalTimeout, c.expected) << label;
    }
}

TEST_F(NetworkTimeoutTest, TextOfTheSettingIsNotANumber) {
    registry::Hive::open(registry::HiveId::CurrentUser, registry::Access::Write)
        .setValue(kProductKey, u"NetworkTimeout", registry::type::kString, registry::textData(u"5"));
    setEnv(pki::kNetworkTimeoutVariable, std::nullopt);
    EXPECT_EQ(pki::networkTimeout(), 30s);
}

}  // namespace
}  // namespace zv::core
