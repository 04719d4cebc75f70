/*
 * Gives each end-to-end test a fixture whose SetUp points the certificate stores, hives and
 * runtime folder into a scratch folder and installs the test certificate chain. start() must then
 * create the host, which loads the plug-in from ZV_PLUGIN_DIR; sign, validate and pluginRunning
 * all use host_. sign and validate each open the file through a fresh automation document, so a
 * test can sign and then validate the same file. The remaining helpers build small PDFs, check
 * results with qpdf and openssl cms, and render a page with pdftoppm into a Raster whose pixels
 * are counted over rectangles in PDF points.
 */
#pragma once

// The real host with the real plug-in (build/lib/plug_ins) and the real core
// bound through the configured installation folder; a store, hives and
// scratch folder of its own per test; signing through ZVSign, validation
// through the host's validator; rendering with pdftoppm.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/HostTestSupport.h"
#include "host/automation/AutomationDocument.h"
#include "host/document/PdfDocument.h"
#include "host/validation/SignatureValidator.h"
#include "pki/certificates/CertStore.h"
#include "pki/openssl/GostEngine.h"
#include "support/PdfBuilder.h"
#include "support/TestPki.h"
#include "zvlib/TextCodec.h"

namespace e2e {

using namespace hosttest;

// Two upper-case digits per byte, high nibble first: bytes 0x30 0x82 give "3082", and empty input
// gives an empty string.
inline std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

// ZVSign's text arguments are optional UTF-16 strings, which is the form used for every string
// passed in this document.
inline std::optional<std::u16string> wide(const std::string& s) { return Zarvena::text::utf8ToUtf16(s); }

// A one-page PDF of the given size with the given page content.
inline std::string simplePdf(int width, int height, const std::string& content) {
    testsupport::PdfBuilder pdf("%PDF-1.4\n");
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
            "] /Resources << >> /Contents 4 0 R >>");
    // /Length counts only the content bytes, because the newlines around it belong to the stream
    // keywords; empty content gives /Length 0.
    pdf.add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    return pdf.finish();
}

// One blank A4 page: nothing on it but what a signature draws.
inline std::string blankPdf() { return simplePdf(595, 842, ""); }

// A page rendered at 72 dpi: one pixel per point.
class Raster {
public:
    static Raster render(const fs::path& pdf, const fs::path& work) {
        // With -singlefile, pdftoppm writes work/page.ppm from the first page. If it fails, the
        // test is marked failed and an empty Raster comes back, which valid() rejects.
        const Command c = run("pdftoppm -r 72 -singlefile " + sh(pdf) + " " + sh(work / "page"));
        Raster r;
        if (c.exitCode != 0) {
            ADD_FAILURE() << c.output;
            return r;
        }
        const std::string ppm = readFile(work / "page.ppm");
        std::size_t at = 0;
        // Skips whitespace and returns the next run of non-space bytes; reads the PPM header one
        // field at a time.
        auto token = [&]() {
            while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
            const std::size_t start = at;
            while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
            return ppm.substr(start, at - start);
        };
        // Any format other than binary P6 leaves the raster empty.
        if (token() != "P6") return r;
        r.width_ = std::stoi(token());
        r.height_ = std::stoi(token());
        // The maximum sample value is read and ignored; the colour tests assume 8-bit samples.
        token();
        // Exactly one whitespace byte separates the header from the pixel data, hence at + 1.
        r.pixels_ = ppm.substr(at + 1);
        return r;
    }

    // Pixels in the page rectangle [left, right) x [bottom, top) (PDF
    // points, y upwards) that pass the test.
    template <typename Test>
    int count(double left, double bottom, double right, double top, Test test) const {
        int n = 0;
        for (int y = 0; y < height_; ++y) {
            // PPM rows run top-down while PDF y runs upwards, and each pixel is tested at its
            // centre. On an 842-pixel page, row 0 maps to y 841.5 and row 841 to y 0.5.
            const double pdfY = height_ - y - 0.5;
            if (pdfY < bottom || pdfY >= top) continue;
            for (int x = 0; x < width_; ++x) {
                const double pdfX = x + 0.5;
                if (pdfX < left || pdfX >= right) continue;
                // Three bytes per pixel (red, green, blue), in rows of width_ pixels.
                const auto* p = reinterpret_cast<const unsigned char*>(pixels_.data()) + 3 * (y * width_ + x);
                if (test(p[0], p[1], p[2])) ++n;
            }
        }
        return n;
    }
    int ink(double l, double b, double r, double t) const {
        // A pixel is ink when its channels sum below 600 out of 765, so white paper never counts.
        return count(l, b, r, t, [](int red, int green, int blue) { return red + green + blue < 600; });
    }
    int red(double l, double b, double r, double t) const {
        // Strong red with little green or blue, so black text and frame lines are not counted.
        return count(l, b, r, t, [](int red, int green, int blue) { return red > 150 && green < 100 && blue < 100; });
    }
    // Ink outside the rectangle.
    int inkOutside(double l, double b, double r, double t) const {
        // Whole page minus the rectangle; this holds only while the rectangle lies within the
        // page.
        return ink(0, 0, width_, height_) - ink(l, b, r, t);
    }
    // Rejects a failed render and a short pixel block, so count() never reads past the data.
    bool valid() const { return width_ > 0 && pixels_.size() >= static_cast<std::size_t>(3 * width_ * height_); }

private:
    int width_ = 0;
    int height_ = 0;
    std::string pixels_;
};

struct Signed {
    zv::host::ScriptValue answer;
    std::string error() const { return Zarvena::text::utf16ToUtf8(answer.text); }
    // Only a Boolean true is success; a refusal comes back as Text, which error() turns into UTF-8
    // for failure messages.
    bool ok() const { return answer.kind == zv::host::ScriptValue::Kind::Boolean && answer.boolean; }
};

class EndToEnd : public ::testing::Test {
protected:
    // These variables must be set before the engine, the stores and the host are first used,
    // because everything later reads its locations from them.
    void SetUp() override {
        ::setenv("OPENSSL_CONF", TestPki::opensslConf().c_str(), 1);
        ::setenv("ZVPDF_STORE", (scratch_ / "store").c_str(), 1);
        ::setenv("ZVPDF_MACHINE_STORE", (scratch_ / "machine").c_str(), 1);
        ::setenv("ZVPDF_USER_HIVE", (scratch_ / "user.db").c_str(), 1);
        ::setenv("ZVPDF_MACHINE_HIVE", (scratch_ / "machine.db").c_str(), 1);
        ::setenv("ZVPDF_INSTALL_DIR", ZV_INSTALL_DIR, 1);
        // The broker's channel lives in the runtime folder, which must exist.
        fs::create_directories(scratch_ / "run");
        // The permissions are replaced, not added to, so the runtime folder is accessible only to
        // the owner.
        fs::permissions(scratch_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (scratch_ / "run").c_str(), 1);
        // Loads the GOST engine before any certificate is added to a store.
        zv::pki::gostEngine();
        // The end-entity certificate goes to My with a file: URI for its key so signing can find
        // it. Root and CA receive the chain.
        installMine("ee-2012-256");
        zv::pki::CertStore::openSystem("Root", zv::pki::StoreAccess::ReadWrite).add(bytes("root.cer"), std::nullopt);
        zv::pki::CertStore::openSystem("CA", zv::pki::StoreAccess::ReadWrite).add(bytes("ca.cer"), std::nullopt);
    }
    // Drops the host while scratch_ and its folders still exist.
    void TearDown() override { host_.reset(); }

    static std::vector<std::uint8_t> bytes(const std::string& name) {
        const std::string s = TestPki::read(name);
        return {s.begin(), s.end()};
    }
    static void installMine(const std::string& name) {
        auto my = zv::pki::CertStore::openSystem("My", zv::pki::StoreAccess::ReadWrite);
        my.add(bytes(name + ".cer"), "file:" + fs::absolute(TestPki::path(name + ".key.pem")).string());
    }

    // Always uses the built plug-in folder. Tests that start a second host reset host_ first,
    // because make_unique builds the new host before the assignment destroys the old one.
    zv::host::Host& start(zv::host::HostOptions options = {}) {
        options.pluginFolder = ZV_PLUGIN_DIR;
        host_ = std::make_unique<zv::host::Host>(options);
        host_->loadPlugins();
        return *host_;
    }
    bool pluginRunning() const {
        const auto plugins = host_->plugins();
        // Running means exactly one plug-in, initialised, with a handler registered under "Zarvena
        // PDF".
        return plugins.size() == 1 && plugins[0].initialised && host_->handler("Zarvena PDF") != nullptr;
    }

    struct SignRequest {
        std::int32_t cadesType = 1;
        std::string tsp;
        std::optional<std::string> appearance;  // the JSON description
        std::string reason = "Approved";
        std::string certificate = "ee-2012-256.cer";
        std::string pin;
    };
    Signed sign(const fs::path& file, const SignRequest& r) {
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), -1) << doc.lastError();
        std::optional<std::u16string> appearance;
        if (r.appearance) appearance = wide(*r.appearance);
        // ZVSign's argument order: certificate hex, PIN, mode (0 here), reason, location, contact,
        // time-stamp server, two flags, appearance JSON (nullopt when none), CAdES type.
        const std::vector<zv::host::ScriptArgument> args{wide(hexOf(TestPki::read(r.certificate))),
                                                         wide(r.pin),
                                                         std::int32_t{0},
                                                         wide(r.reason),
                                                         wide("Moscow"),
                                                         wide("signer@example.org"),
                                                         wide(r.tsp),
                                                         false,
                                                         false,
                                                         appearance,
                                                         static_cast<std::uint32_t>(r.cadesType)};
        return Signed{doc.GetJSObject()->call("ZVSign", args)};
    }
    std::vector<zv::host::ValidationOutcome> validate(const fs::path& file) {
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), -1) << doc.lastError();
        // Validates every signature field of the document just opened.
        return zv::host::SignatureValidator(*host_).validateAll(*doc.document());
    }
    fs::path blankDocument(const std::string& name) {
        const fs::path file = scratch_ / name;
        writeFile(file, blankPdf());
        return file;
    }
    // A red JPEG of w × h pixels, made by rendering a red page.
    fs::path redJpeg(int w, int h) {
        const fs::path pdf = scratch_ / "red.pdf";
        // At 72 dpi one point is one pixel, so a w by h page filled red gives a w by h red JPEG in
        // scratch_/red.jpg. Each call overwrites red.pdf and red.jpg.
        writeFile(pdf, simplePdf(w, h, "1 0 0 rg 0 0 " + std::to_string(w) + " " + std::to_string(h) + " re f"));
        const Command c = run("pdftoppm -r 72 -jpeg -singlefile " + sh(pdf) + " " + sh(scratch_ / "red"));
        EXPECT_EQ(c.exitCode, 0) << c.output;
        return scratch_ / "red.jpg";
    }

    static std::string covered(const fs::path& file, const std::vector<std::uint64_t>& range) {
        const std::string bytes = readFile(file);
        // /ByteRange holds offset and length pairs. [0 10 20 10] gives bytes 0 to 9, then 20 to
        // 29, leaving out the /Contents hole between them. Exactly four entries are read.
        return bytes.substr(range[0], range[1]) + bytes.substr(range[2], range[3]);
    }
    // openssl cms -verify over every signature's byte range.
    void expectOpensslAccepts(const fs::path& file) {
        auto doc = zv::host::PdfDocument::open(file);
        for (auto& field : doc->signatureFields()) {
            // A field whose value is not a dictionary is unsigned and has nothing to verify.
            if (!field.value.isDictionary()) continue;
            QPDFObjectHandle r = field.value.getKey("/ByteRange");
            std::vector<std::uint64_t> range;
            for (int i = 0; i < r.getArrayNItems(); ++i)
                range.push_back(static_cast<std::uint64_t>(r.getArrayItem(i).getIntValue()));
            writeFile(scratch_ / "covered.bin", covered(file, range));
            writeFile(scratch_ / "sig.der", field.value.getKey("/Contents").getStringValue());
            // A detached verification of the signature over the covered bytes against the test
            // chain. -binary keeps line endings in the content unchanged.
            const Command c = run("openssl cms -verify -binary -inform DER -in " + sh(scratch_ / "sig.der") +
                                  " -content " + sh(scratch_ / "covered.bin") + " -CAfile " +
                                  sh(TestPki::path("ca-chain.pem")) + " -purpose any -out /dev/null");
            EXPECT_EQ(c.exitCode, 0) << c.output;
        }
    }
    static void expectQpdfCheck(const fs::path& file) {
        const Command c = run("qpdf --check " + sh(file));
        EXPECT_EQ(c.exitCode, 0) << c.output;
    }

    // Declared before host_, so it is destroyed after the host.
    Scratch scratch_;
    std::unique_ptr<zv::host::Host> host_;
};

}  // namespace e2e
