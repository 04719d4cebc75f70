/*
 * Checks two of the core's file-reading calls. GetImageSize must read width and height out of
 * small hand-built GIF, PNG and JPEG headers and must refuse broken or unrelated files.
 * ReadFileData is first asked for a file's size and then for an exact copy. Each test writes its
 * inputs into a per-process folder under the temp directory, and TearDown removes that folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "contracts/PdfCore.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

class FileDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zv-filedata-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

    zv::core::IPdfCore* core_ = GetPdfCoreInterface();
    fs::path dir_;
};

// Appends zero bytes up to size so that filler follows the header; a size below the current length
// would cut the header instead.
Bytes padded(Bytes b, std::size_t size) {
    b.resize(size, 0);
    return b;
}

// A JFIF file: SOI, APP0 (16 bytes), an optional DQT-like segment, then a frame header.
Bytes jfif(std::uint8_t sof, std::uint16_t width, std::uint16_t height, bool extraSegment) {
    // This APP0 takes 20 bytes: 2 for SOI, 2 for the marker and a length of 0x10 that counts
    // itself, so the next segment starts at offset 20.
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    if (extraSegment) {
        b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x06, 1, 2, 3, 4});
    }
    // The frame header has precision 8 and then height and width, each big-endian, so 640 by 480
    // is written as 01 E0 and then 02 80.
    b.insert(b.end(), {0xFF, sof, 0x00, 0x11, 8, std::uint8_t(height >> 8), std::uint8_t(height),
                       std::uint8_t(width >> 8), std::uint8_t(width), 3});
    return padded(b, b.size() + 32);
}

}  // namespace

TEST_F(FileDataTest, ImageSizes) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::uint32_t width, height;
    };
    // The GIF screen size is little-endian: 2C 01 gives a width of 300 and C8 00 a height of 200.
    const Bytes gif = padded({'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0xC8, 0x00}, 40);
    // IHDR holds big-endian 32-bit sizes: 00 00 01 02 is 258 wide and 00 01 00 00 is 65536 high.
    const Bytes png = padded(
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0x01, 0x02, 0, 1, 0, 0},
        40);
    // This starts with APP1 rather than JFIF; the expected size is the big-endian pairs at offsets
    // 7–8 (0x0140, height) and 9–10 (0x00F0, width).
    Bytes notJfif = padded({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 0, 0x01, 0x40, 0x00, 0xF0}, 40);
    // With the extra segment, offset 20 is the first byte after APP0, and that marker byte is
    // broken next.
    Bytes brokenWalk = jfif(0xC0, 10, 10, true);
    brokenWalk[20] = 0x00;  // the second segment does not start with FF
    // The 0xFFF0 length runs past this 24-byte file. The expected size again comes from offsets
    // 7–10: 'F','I' gives a height of 0x4649, and 'F' with a zero pad byte gives a width of
    // 0x4600.
    Bytes runaway = padded({0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0, 'J', 'F', 'I', 'F'}, 24);
    const std::vector<Case> cases = {
        {"gif", gif, true, 300, 200},
        {"png", png, true, 258, 65536},
        {"baseline", jfif(0xC0, 640, 480, false), true, 640, 480},
        {"progressive", jfif(0xC2, 1024, 768, true), true, 1024, 768},
        {"exif", notJfif, true, 0x00F0, 0x0140},
        {"broken-walk", brokenWalk, false, 0, 0},
        // A segment length past the end stops the walk without reading beyond the file.
        {"runaway", runaway, true, 0x4600, 0x4649},
        {"23-bytes", Bytes(23, 0xFF), false, 0, 0},
        {"empty", Bytes{}, false, 0, 0},
        {"text", padded({'%', 'P', 'D', 'F'}, 64), false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = write(c.name, c.bytes);
        // Both start at 7 and are compared only when the call succeeds, so what a failing call
        // leaves in them goes unchecked.
        std::uint32_t w = 7, h = 7;
        EXPECT_EQ(core_->GetImageSize(path.c_str(), &w, &h), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.name;
            EXPECT_EQ(h, c.height) << c.name;
        }
    }
    std::uint32_t w = 0, h = 0;
    EXPECT_FALSE(core_->GetImageSize((dir_ / "missing").c_str(), &w, &h));
}

TEST_F(FileDataTest, ReadFileDataSizeThenExactCopy) {
    const Bytes data = {1, 2, 3, 4, 5};
    const std::string path = write("data", data);
    std::uint32_t size = 0;
    // A null buffer asks for the size only, which comes back through the same pointer.
    ASSERT_TRUE(core_->ReadFileData(path.c_str(), nullptr, &size));
    ASSERT_EQ(size, 5u);

    Bytes buf(6, 0xEE);
    std::uint32_t wrong = 6;
    // A buffer size of 6 for a 5-byte file is refused, and the untouched 0xEE filler shows that
    // nothing was written.
    EXPECT_FALSE(core_->ReadFileData(path.c_str(), buf.data(), &wrong));
    EXPECT_EQ(buf, Bytes(6, 0xEE));

    // With the exact size the copy succeeds; only the first five bytes are compared.
    EXPECT_TRUE(core_->ReadFileData(path.c_str(), buf.data(), &size));
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 5), data);

    EXPECT_FALSE(core_->ReadFileData((dir_ / "missing").c_str(), nullptr, &size));
    EXPECT_FALSE(core_->ReadFileData(dir_.c_str(), nullptr, &size));  // a folder is no file
}
