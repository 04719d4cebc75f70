#pragma once

// The fixture of the zvpdfstore tests: the real program run against the
// sandbox's store.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PkiTestSupport.h"

namespace pkitest {

// Drives the real zvpdfstore program with the sandbox's store and checks
// that no PIN or password ever shows in its output.
class StoreToolTest : public StoreSandbox {
protected:
    static constexpr const char* pin = "Pin-4711-xyz";  // distinctive, so a leak is easy to spot
    static constexpr const char* p12Password = "zv-p12-pass";

    RunResult tool(std::vector<std::string> args) {
        const char* binDir = std::getenv("ZVPDF_TEST_BIN_DIR");
        EXPECT_NE(binDir, nullptr);
        args.insert(args.begin(), (fs::path(binDir == nullptr ? "." : binDir) / "zvpdfstore").string());
        RunResult result = run(args,
                               {{"ZVPDF_STORE", storeRoot().string()},
                                {"ZVPDF_MACHINE_STORE", machineRoot().string()},
                                {"TEST_PIN", pin},
                                {"TEST_P12", p12Password}},
                               dir());
        for (const std::string& secret : {std::string(pin), std::string(p12Password), readText(pki("pin.txt"))}) {
            EXPECT_EQ(result.out.find(secret), std::string::npos) << "secret in stdout:\n" << result.out;
            EXPECT_EQ(result.err.find(secret), std::string::npos) << "secret in stderr:\n" << result.err;
        }
        return result;
    }
};

}  // namespace pkitest
