// The program's own screen capture in a whole headless run: the TGA a script asks for holds the
// same frame as the device's PNG screenshot taken right after it, the right way up.
#include "program_run.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tga_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using nubilo::test::ProgramOptions;
using nubilo::test::RgbImage;
using nubilo::test::RunProgram;
using nubilo::test::ScratchDir;
using nubilo::test::TgaImage;

// The capture's colour for the RGB565 pixel behind a screenshot pixel. Any widening that keeps
// the channel in its top bits gives that pixel back, so the comparison is exact.
void ExpectedBgr(const unsigned char* rgb, std::uint8_t* bgr)
{
    const unsigned red = rgb[0] >> 3, green = rgb[1] >> 2, blue = rgb[2] >> 3;
    bgr[0] = static_cast<std::uint8_t>(blue * 255 / 31);
    bgr[1] = static_cast<std::uint8_t>(green * 255 / 63);
    bgr[2] = static_cast<std::uint8_t>(red * 255 / 31);
}

struct CaptureCase {
    const char* label;
    const char* screen;  // NUBILO_SCREEN; nullptr for the default
    int width;
    int height;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.label; }

class CaptureRun : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureRun, TgaMatchesTheScreenshotOfTheSameFrame)
{
    const CaptureCase& c = GetParam();
    ScratchDir dir;
    dir.Write("input.txt",
              "wait 30\ndown 20 20\nwait 10\nmove 30 40\nwait 5\nup 30 40\nwait 5\n"
              "capture shot.tga\nscreenshot shot.png\nclose\n");
    ProgramOptions options{dir.Path(), {}, {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    if (c.screen != nullptr) options.environment["NUBILO_SCREEN"] = c.screen;
    const auto result = RunProgram(options);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Screen capture saved to shot.tga\n"), std::string::npos) << result.output;

    TgaImage tga;
    ASSERT_TRUE(nubilo::test::ReadTga(dir / "shot.tga", tga));
    RgbImage png;
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "shot.png").string(), png));
    ASSERT_EQ(tga.width, c.width);
    ASSERT_EQ(tga.height, c.height);
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);

    int mismatches = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            std::uint8_t expected[3];
            ExpectedBgr(png.At(x, y), expected);
            const std::uint8_t* got = &tga.bgr[(static_cast<std::size_t>(y) * c.width + x) * 3];
            if (got[0] != expected[0] || got[1] != expected[1] || got[2] != expected[2]) {
                if (++mismatches <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " differs";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, CaptureRun,
                         ::testing::Values(CaptureCase{"default_240x320", nullptr, 240, 320},
                                           CaptureCase{"small_odd_size", "37x23", 37, 23}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CaptureRun, UnwritableFileIsReportedAndTheRunGoesOn)
{
    ScratchDir dir;
    dir.Write("input.txt", "wait 5\ncapture missing/shot.tga\nwait 5\nclose\n");
    const auto result = RunProgram({dir.Path(), {}, {{"NUBILO_INPUT", (dir / "input.txt").string()}}});
    EXPECT_EQ(result.exitCode, 3) << "the capture asked for is missing\n" << result.output;
    EXPECT_NE(result.output.find("Screen capture not saved to missing/shot.tga"), std::string::npos) << result.output;
    EXPECT_TRUE(dir.Exists("RunInfo.txt"));
}

}  // namespace
