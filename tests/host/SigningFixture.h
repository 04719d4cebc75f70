/*
 * Starts a Host with the test plug-in for each test, after pointing the OpenSSL configuration and
 * the user hive at the test PKI and the scratch folder; restartHost may start it again with
 * changed HostOptions and refreshes state_, the plug-in's state. Tests sign and verify through
 * AutomationDocument's ZVSign and ZVVerify, building the arguments with SignArgs. signatures()
 * then reads each field's byte range and contents, and cmsVerifies and expectQpdfCheck check them
 * with openssl and qpdf.
 */
#pragma once

// A host with the test plug-in loaded, and the checks every signed file
// must pass: qpdf --check, pdfsig, openssl cms -verify over the byte range.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "host/Host.h"
#include "host/automation/AutomationDocument.h"
#include "host/document/PdfDocument.h"
#include "support/TestPki.h"
#include "zvlib/TextCodec.h"

namespace hosttest {

// Upper-case hex, two characters per byte: the byte 0x3A becomes "3A".
inline std::string certificateHex(const std::string& name) {
    const std::string der = TestPki::read(name);
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : der) {
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

// Wraps text in an optional so it fits a text slot of the script arguments.
inline std::optional<std::u16string> text(const std::string& s) { return Zarvena::text::utf8ToUtf16(s); }

// ZVSign's eleven arguments.
struct SignArgs {
    std::string certificate = certificateHex("ee-2012-256.cer");
    zv::host::ScriptArgument mode = std::int32_t{0};
    std::string reason = "Approved", location = "Moscow", contact = "signer@example.org";
    // Tests reset this to make an invisible signature.
    std::optional<std::string> appearance = std::string(
        R"({"pageNumber": "0","coords" : [100,300,300,200],"customAppearance": { "appearanceType" : 4,"logoFile" : "" }})");
    std::uint32_t cadesType = 1;

    // The order is certificate, an empty text, mode, reason, location, contact, another empty
    // text, false, false, appearance and cadesType; a missing appearance is passed as an empty
    // optional.
    std::vector<zv::host::ScriptArgument> list() const {
        std::optional<std::u16string> a;
        if (appearance) a = Zarvena::text::utf8ToUtf16(*appearance);
        return {text(certificate), text(""), mode,  text(reason), text(location),
                text(contact),     text(""), false, false,        a,
                cadesType};
    }
};

struct SignatureBytes {
    std::vector<std::uint64_t> range;
    std::string der;
};

class SigningFixture : public ::testing::Test {
protected:
    // The variables are set before the host is started, and overwrite any value from the
    // environment.
    void SetUp() override {
        ::setenv("OPENSSL_CONF", TestPki::opensslConf().c_str(), 1);
        ::setenv("ZVPDF_USER_HIVE", (scratch_ / "user.db").c_str(), 1);
        restartHost();
    }
    // A new host with the test plug-in, its options changed by `adjust`.
    void restartHost(const std::function<void(zv::host::HostOptions&)>& adjust = {}) {
        // The old host is destroyed before the new one is created, so only one instance exists at
        // a time.
        host_.reset();
        zv::host::HostOptions options;
        options.pluginFolder = pluginFolder();
        if (adjust) adjust(options);
        host_ = std::make_unique<zv::host::Host>(options);
        host_->loadPlugins();
        ASSERT_NE(host_->handler(), nullptr) << "the test plug-in registered no handler";
        // Fetched again after every restart, so state_ goes with the plug-in of the current host.
        state_ = pluginState();
        ASSERT_NE(state_, nullptr);
    }
    void TearDown() override { host_.reset(); }

    // EXPECT rather than ASSERT, because this helper returns a value; the document object is
    // destroyed on return.
    zv::host::ScriptValue sign(const fs::path& file, const SignArgs& args = {}) {
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), -1) << doc.lastError();
        return doc.GetJSObject()->call("ZVSign", args.list());
    }
    // ZVVerify's arguments in order: xlong, certified, the required certificate as hex (empty in
    // tests that require none), false, t.
    zv::host::ScriptValue verify(const fs::path& file, bool xlong, bool certified, const std::string& cert, bool t) {
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), -1) << doc.lastError();
        return doc.GetJSObject()->call("ZVVerify", {xlong, certified, text(cert), false, t});
    }

    // Every signature of the file, in field order.
    static std::vector<SignatureBytes> signatures(const fs::path& file) {
        std::vector<SignatureBytes> out;
        auto doc = zv::host::PdfDocument::open(file);
        for (auto& field : doc->signatureFields()) {
            // Fields whose value is not a dictionary carry no signature and are skipped.
            if (!field.value.isDictionary()) continue;
            SignatureBytes s;
            QPDFObjectHandle r = field.value.getKey("/ByteRange");
            for (int i = 0; i < r.getArrayNItems(); ++i)
                s.range.push_back(static_cast<std::uint64_t>(r.getArrayItem(i).getIntValue()));
            s.der = field.value.getKey("/Contents").getStringValue();
            out.push_back(s);
        }
        return out;
    }

    bool cmsVerifies(const fs::path& file, const SignatureBytes& s) {
        const std::string bytes = readFile(file);
        // The two covered pieces joined: a range [0, 1000, 9000, 500] gives bytes 0–999 followed
        // by 9000–9499, leaving out the /Contents value between them.
        std::string covered = bytes.substr(s.range[0], s.range[1]) + bytes.substr(s.range[2], s.range[3]);
        // The value is zero-padded; openssl reads the DER element and ignores the rest.
        writeFile(scratch_ / "covered.bin", covered);
        writeFile(scratch_ / "sig.der", s.der);
        const Command c = run("openssl cms -verify -binary -inform DER -in " + sh(scratch_ / "sig.der") + " -content " +
                              sh(scratch_ / "covered.bin") + " -CAfile " + sh(TestPki::path("ca-chain.pem")) +
                              " -purpose any -out /dev/null");
        // A failure is recorded together with openssl's output, and the result is still returned
        // for the caller's own check.
        if (c.exitCode != 0) ADD_FAILURE() << c.output;
        return c.exitCode == 0;
    }

    static void expectQpdfCheck(const fs::path& file) {
        const Command c = run("qpdf --check " + sh(file));
        EXPECT_EQ(c.exitCode, 0) << c.output;
    }

    Scratch scratch_;
    std::unique_ptr<zv::host::Host> host_;
    TestPluginState* state_ = nullptr;
};

}  // namespace hosttest
