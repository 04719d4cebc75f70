#pragma once

// A test token folder for the zvtesttoken module, filled from the test PKI by
// tools/testtoken/make-test-token.sh (token-a and token-b, see there), in a
// scratch directory of its own so PIN counters and faults stay per test.
// Needs the compile definitions ZV_TEST_TOKEN_MODULE and ZV_MAKE_TEST_TOKEN
// (zv_token_test_definitions in tests/pki/CMakeLists.txt).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/ScratchDir.h"
#include "support/ShellCommand.h"
#include "support/TestPki.h"

class TestTokenFolder {
public:
    static constexpr const char* pinA = "87654321";
    static constexpr const char* pinB = "24682468";

    TestTokenFolder() : scratch_("zvtoken") { refill(); }

    // Back to the state make-test-token.sh leaves: all tries, no faults. The
    // same objects in the same places, so a module loaded earlier in the
    // process finds them again.
    void refill() const {
        const auto made = testsupport::run("bash " + testsupport::sh(std::string(ZV_MAKE_TEST_TOKEN)) + " " +
                                           testsupport::sh(root()) + " " + testsupport::sh(TestPki::dir()) + " 2>&1");
        if (made.exitCode != 0) throw std::runtime_error("make-test-token.sh failed: " + made.output);
    }

    // One folder for the whole process, for code that loads the module once
    // per process (the key layer does): ZV_TEST_TOKEN_DIR names it.
    static const TestTokenFolder& shared() {
        static const TestTokenFolder folder;
        setenv("ZV_TEST_TOKEN_DIR", folder.root().c_str(), 1);
        return folder;
    }

    static std::string modulePath() { return ZV_TEST_TOKEN_MODULE; }
    std::filesystem::path root() const { return scratch_ / "tokens"; }
    std::filesystem::path slot(const std::string& name) const { return root() / name; }

    // Faults: "removed", "no-gost-2012-512", "no-raw-sign".
    void setFault(const std::string& slotName, const std::string& fault, bool on = true) const {
        if (on)
            std::ofstream(slot(slotName) / fault) << '\n';
        else
            std::filesystem::remove(slot(slotName) / fault);
    }

    // The PIN tries left (token-a allows 3, token-b 5).
    int retriesLeft(const std::string& slotName) const {
        std::ifstream in(slot(slotName) / "retries");
        int left = -1;
        if (in >> left) return left;
        return slotName == "token-a" ? 3 : 5;
    }

    // The module's counts: C_Login calls on a slot, C_Finalize calls.
    int logins(const std::string& slotName) const { return count(slot(slotName) / "logins"); }
    int finalized() const { return count(root() / "finalized"); }

private:
    static int count(const std::filesystem::path& file) {
        std::ifstream in(file);
        int n = 0;
        return in >> n ? n : 0;
    }

    testsupport::ScratchDir scratch_;
};
