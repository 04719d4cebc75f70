#pragma once

// What the test plug-in saw and did, for the host tests to read through
// zvTestPluginState() (looked up in the loaded plug-in), and the knobs they
// turn through zvTestPluginSet().

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TestPluginState {
    std::uint32_t offeredHandshake = 0;
    std::uint32_t answeredHandshake = 0;
    std::map<std::string, std::int32_t> granted;  // table name -> granted version
    std::string setupFailure;                     // which table was missing
    bool imported = false;
    bool initialised = false;
    int unloads = 0;
    std::string product;
    std::int16_t major = 0;
    std::int32_t track = -1;
    bool sandboxed = false;
    std::string channel;  // UTF-8, from the sandbox table
    int brokerPidfd = -1;
    bool handlerRegistered = false;
    // Signing and validation.
    std::vector<std::string> calls;  // handler entries in call order
    std::uint32_t largestSignChunk = 0;
    std::uint64_t signedBytes = 0;
    std::uint32_t largestVerifyChunk = 0;
    std::int32_t lastCadesType = -1;
    bool aboutRun = false;
    // Knobs.
    std::uint32_t signatureSize = 51200;  // what GetSigValue reserves
    bool oversize = false;                // answer a value longer than reserved
    bool failSigning = false;             // GetSigValue refuses with a script message
    // GetSigValue lets the host process its events after every chunk, as
    // the real handler does while its worker hashes.
    bool eventsWhileReading = false;
    // The user road. The certificate dialog (shown only over a window, as
    // the real handler's) chooses this test PKI file; empty: the user
    // cancels it.
    std::string dialogCertificate;
    bool showProperties = false;                  // the status dialog's answer
    std::vector<std::int32_t> propertiesAnswers;  // the properties dialog's answers in turn, then 0
    // What the last properties dialog was given.
    std::map<std::string, std::string> signatureInfo;
    std::uint32_t propertiesCertificateLength = 0;
    std::int32_t propertiesIconState = -1;  // the result's ADBE sigIconState
};

using TestPluginStateFn = TestPluginState* (*)();
