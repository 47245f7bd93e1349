#include "device/png_encode.h"
#include "device/png_writer.h"

#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace {

using nubilo::device::WriteDisplayPng;
using nubilo::test::ReadPng;
using nubilo::test::RgbImage;

std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

// Each channel x 255 / its maximum, rounded down: full green is 255, and a middle value keeps its
// bits on top (131 = 16 << 3 | 3).
TEST(PngWriter, Rgb565ChannelsWidenToValueTimes255OverTheirMaximum)
{
    nubilo::test::ScratchDir dir;
    // Full scale, zero, each channel's lowest step and a middle value.
    const auto frame = Words({0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x0821, 0x8410, 0x1082});
    const GXDisplayProperties props{4, 2, 2, 8, 16, kfDirect | kfDirect565};
    std::string error;
    ASSERT_TRUE(WriteDisplayPng(dir / "a.png", props, frame, 0, error)) << error;
    RgbImage p;
    ASSERT_TRUE(ReadPng(dir / "a.png", p));
    EXPECT_EQ(p.width, 4u);
    EXPECT_EQ(p.height, 2u);
    const std::vector<png_byte> expected = {
        255, 255, 255, /**/ 0, 0, 0,     /**/ 255, 0, 0,     /**/ 0, 255, 0,
        0,   0,   255, /**/ 8, 4, 8,     /**/ 131, 129, 131, /**/ 16, 16, 16,
    };
    EXPECT_EQ(p.rgb, expected);
}

TEST(PngWriter, ReadsThroughThePitches)
{
    nubilo::test::ScratchDir dir;
    std::string error;
    // A row gap: 2x2 pixels in rows of 6 bytes.
    const auto gapped = Words({0xF800, 0x07E0, 0xDEAD, 0x001F, 0xFFFF, 0xBEEF});
    ASSERT_TRUE(WriteDisplayPng(dir / "gap.png", {2, 2, 2, 6, 16, kfDirect565}, gapped, 0, error)) << error;
    RgbImage p;
    ASSERT_TRUE(ReadPng(dir / "gap.png", p));
    EXPECT_EQ(p.rgb, (std::vector<png_byte>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));

    // Landscape: the pixel to the right is a panel row on, the one below a pixel back.
    // Panel rows (2 pixels each): [B R] [W G]; display 2x2 = R G / B W.
    const auto panel = Words({0x001F, 0xF800, 0xFFFF, 0x07E0});
    ASSERT_TRUE(WriteDisplayPng(dir / "land.png", {2, 2, 4, -2, 16, kfDirect565 | kfLandscape}, panel, 2, error))
        << error;
    ASSERT_TRUE(ReadPng(dir / "land.png", p));
    EXPECT_EQ(p.rgb, (std::vector<png_byte>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
}

TEST(PngWriter, FailuresAreOneReasonNotACrash)
{
    nubilo::test::ScratchDir dir;
    std::string error;
    const auto frame = Words({0, 0, 0, 0});
    EXPECT_FALSE(WriteDisplayPng("/nonexistent-folder/x.png", {2, 2, 2, 4, 16, kfDirect565}, frame, 0, error));
    EXPECT_EQ(error, "cannot write /nonexistent-folder/x.png: No such file or directory");
    EXPECT_FALSE(WriteDisplayPng(dir / "short.png", {4, 4, 2, 8, 16, kfDirect565}, frame, 0, error));
    EXPECT_EQ(error, "cannot write " + (dir / "short.png").string() + ": the frame buffer does not hold the display");
    EXPECT_FALSE(WriteDisplayPng(dir.Path().string(), {2, 2, 2, 4, 16, kfDirect565}, frame, 0, error));
    EXPECT_EQ(error, "cannot write " + dir.Path().string() + ": Is a directory");
}

// The encoder of builds without libpng: libpng reads its pixels back, whatever their size
// (rows past a stored block's 65535 bytes included).
TEST(PngWriter, TheUncompressedEncoderGivesTheSamePixels)
{
    nubilo::test::ScratchDir dir;
    for (const auto& [width, height] : {std::pair<std::size_t, std::size_t>{1, 1}, {3, 2}, {30000, 2}}) {
        std::vector<std::uint8_t> rgb(width * height * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
        const std::string path = dir / "stored.png";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::string reason;
        EXPECT_TRUE(nubilo::device::EncodeStoredPng(file, rgb.data(), width, height, reason)) << reason;
        std::fclose(file);
        RgbImage image;
        ASSERT_TRUE(ReadPng(path, image)) << width;
        EXPECT_EQ(image.width, static_cast<int>(width));
        EXPECT_EQ(image.height, static_cast<int>(height));
        EXPECT_TRUE(image.rgb == std::vector<unsigned char>(rgb.begin(), rgb.end())) << width;
    }
}

}  // namespace
