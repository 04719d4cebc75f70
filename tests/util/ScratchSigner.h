#pragma once

// What the end-to-end tests of zvpdfutil set up before signing: a scratch
// folder's own store, user hive, home and temporary folder, and a signer of
// the test PKI in that store.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRun.h"
#include "support/TestPki.h"

namespace utiltest {

// The environment of a program run in `scratch`: nothing of the caller's
// store, settings, home or PIN; the test PKI's OpenSSL configuration.
inline EnvChanges scratchEnvironment(const fs::path& scratch) {
    return {{"ZVPDF_INSTALL_DIR", ZV_INSTALL_DIR},
            {"ZVPDF_STORE", (scratch / "store").string()},
            {"ZVPDF_USER_HIVE", (scratch / "user.db").string()},
            {"HOME", (scratch / "home").string()},
            {"TMPDIR", scratch.string()},
            {"OPENSSL_CONF", TestPki::opensslConf().string()},
            {"ZVPDF_PIN", std::nullopt}};
}

// zvpdfstore with `arguments`, which must succeed.
inline void runStore(const EnvChanges& env, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{ZV_STORE_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ProgramResult r = runProgram(argv, env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

// The test PKI's certificate `name`.cer with its key `name`.key.pem in My,
// its root trusted and its CA in CA.
inline void storeSigner(const EnvChanges& env, const std::string& name) {
    runStore(env,
             {"import", TestPki::path(name + ".cer").string(), "--key", TestPki::path(name + ".key.pem").string()});
    runStore(env, {"trust", TestPki::path("root.cer").string()});
    runStore(env, {"import", TestPki::path("ca.cer").string(), "--store", "CA"});
}

}  // namespace utiltest
