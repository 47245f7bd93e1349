// Displays from one pixel to 3840x2160: the run draws, reports the size and ends on the exit button.
#include "program_run.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using nubilo::test::ButtonColour;
using nubilo::test::RgbImage;
using nubilo::test::RunProgram;
using nubilo::test::ScratchDir;

struct DisplayCase {
    const char* screen;
    int width;
    int height;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.screen; }

class DisplaySizes : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplaySizes, RunDrawAndReport)
{
    const DisplayCase& c = GetParam();
    ScratchDir dir;
    // The pen on the exit button's last pixel, or the display's corner where it is smaller.
    const std::string script = "wait 3\ndown " + std::to_string(c.width - 1) + " 0\nwait 20\nclose\n";
    dir.Write("input.txt", std::string("wait 3\nscreenshot shot.png\n") + script);
    const auto result = RunProgram(
        {dir.Path(), {}, {{"NUBILO_SCREEN", c.screen}, {"NUBILO_INPUT", (dir / "input.txt").string()}}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string report = dir.Read("RunInfo.txt");
    EXPECT_NE(report.find("Width      : " + std::to_string(c.width) + "\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Height     : " + std::to_string(c.height) + "\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Pitch Y    : " + std::to_string(c.width * 2) + "\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Num Frames : 7\r\n"), std::string::npos) << report;  // the tap ends step 7
    RgbImage shot;
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "shot.png").string(), shot));
    EXPECT_EQ(shot.width, c.width);
    EXPECT_EQ(shot.height, c.height);
    // The button's top-right pixel is always drawn, clipped or not.
    EXPECT_EQ(ButtonColour(shot).b, 255);
}

INSTANTIATE_TEST_SUITE_P(Screens, DisplaySizes,
                         ::testing::Values(DisplayCase{"1x1", 1, 1}, DisplayCase{"2x2", 2, 2},
                                           DisplayCase{"15x15", 15, 15}, DisplayCase{"16x16", 16, 16},
                                           DisplayCase{"17x5", 17, 5}, DisplayCase{"5x17", 5, 17},
                                           DisplayCase{"240x320", 240, 320}, DisplayCase{"3840x2160", 3840, 2160}),
                         [](const auto& info) {
                             std::string name = info.param.screen;
                             return "s" + name;
                         });

}  // namespace
