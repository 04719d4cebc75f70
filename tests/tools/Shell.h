#pragma once

// Runs command lines for the tests, above all the openssl CLI with the test
// PKI's engine configuration.

#include <string>

#include "support/ScratchDir.h"
#include "support/ShellCommand.h"
#include "support/TestPki.h"

using testsupport::CommandResult;
using testsupport::run;
using testsupport::ScratchDir;
using testsupport::sh;

// "openssl <args>" with the engine configuration of the test PKI.
inline CommandResult openssl(const std::string& args) {
    return run("OPENSSL_CONF=" + sh(TestPki::opensslConf()) + " openssl " + args);
}
