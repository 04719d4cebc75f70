// The certificate-file decoding of the console program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CertificateEncodings.h"
#include "batch/BatchError.h"
#include "util/CertificateFileDecoder.h"

using namespace utiltest;
using zv::util::CertificateFileDecoder;

namespace {

// The helper copies the characters as bytes, so it can be compared with the decoder's output.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The certificate is built once per process, so every case compares against the same DER.
const std::string& der() {
    static const std::string d = selfSignedCertificate();
    return d;
}

class EveryEncoding : public ::testing::TestWithParam<Encoding> {};

TEST_P(EveryEncoding, DecodesToTheSameCertificate) {
    EXPECT_EQ(CertificateFileDecoder::decode(bytes(GetParam().make(der()))), bytes(der()));
}

INSTANTIATE_TEST_SUITE_P(Encodings, EveryEncoding, ::testing::ValuesIn(kEncodings),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CertificateFileDecoder, Base64GroupsAndSkippedCharacters) {
    EXPECT_EQ(CertificateFileDecoder::base64("TWFu"), bytes("Man"));
    EXPECT_EQ(CertificateFileDecoder::base64("TWE="), bytes("Ma"));
    EXPECT_EQ(CertificateFileDecoder::base64("TQ=="), bytes("M"));
    EXPECT_EQ(CertificateFileDecoder::base64("T"), bytes(""));  // six bits fill no byte
    // Characters outside the alphabet are skipped, so "T*W.F!u" decodes like "TWFu".
    EXPECT_EQ(CertificateFileDecoder::base64("T*W.F!u"), bytes("Man"));
}

struct Broken {
    const char* name;
    std::string content;
    std::uint32_t code;
};

TEST(CertificateFileDecoder, BrokenFilesRaiseTheirCodes) {
    const Broken cases[] = {
        {"PemWithoutBody", "-----BEGIN CERTIFICATE-----", 0x80004005},
        {"OnlyDashes", "------", 0x80004005},
        {"Utf16BeOddLength", std::string("\xFE\xFF\x00M\x00", 5), 0x80070057},
        {"Garbage", "not a certificate at all", 0x8009310B},
        {"TruncatedDer", der().substr(0, der().size() / 2), 0x8009310B},
        {"Empty", "", 0x8009310B},
    };
    // Every case reuses the same temporary file, truncated before each write, and the file is
    // removed after the loop.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zvutil-broken.cer";
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        try {
            // Each broken content must raise a BatchError carrying its listed code; a successful
            // decode counts as a failure.
            CertificateFileDecoder::read(file);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const zv::batch::BatchError& e) {
            EXPECT_EQ(e.code(), c.code) << c.name;
        }
    }
    std::filesystem::remove(file);
    try {
        // A path that does not exist must also raise a BatchError, with its own code.
        CertificateFileDecoder::read("/nonexistent/zv.cer");
        ADD_FAILURE() << "a missing file was read";
    } catch (const zv::batch::BatchError& e) {
        EXPECT_EQ(e.code(), 0x80070002u);
    }
}

}  // namespace
