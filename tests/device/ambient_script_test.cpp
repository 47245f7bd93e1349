#include "device/ambient_script.h"

#include "device/compact_script.h"
#include "device/input_script.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using nubilo::device::AmbientScript;
using nubilo::device::AmbientScriptText;
using nubilo::device::CompactScript;
using nubilo::device::ScriptCommandKind;
using Kind = ScriptCommandKind;

struct Size {
    std::uint32_t width;
    std::uint32_t height;
};

class AmbientScriptSizes : public testing::TestWithParam<Size> {};

// Every point on the display and off the exit button (the 16 x 16 corner at the top right),
// the pen down once a stroke and up at its end, and the waits one lap long.
TEST_P(AmbientScriptSizes, StaysOnTheDisplayOffTheExitButtonForOneLap)
{
    const auto [width, height] = GetParam();
    const CompactScript script = AmbientScript(width, height, 16);
    std::uint64_t steps = 0;
    bool down = false;
    int strokes = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const auto c = script[i];
        if (c.kind == Kind::Wait) {
            steps += c.passes;
            continue;
        }
        ASSERT_GE(c.x, 0);
        ASSERT_GE(c.y, 0);
        ASSERT_LT(c.x, static_cast<std::int32_t>(width));
        ASSERT_LT(c.y, static_cast<std::int32_t>(height));
        // (A display all exit button, under 16 x 17, has nowhere else.)
        const bool onButton = c.x > static_cast<std::int32_t>(width) - 16 && c.y < 16;
        ASSERT_FALSE(onButton && (width >= 16 || height > 16)) << c.x << "," << c.y;
        ASSERT_EQ(c.kind == Kind::PenDown, !down) << "command " << i;
        strokes += c.kind == Kind::PenDown;
        down = c.kind != Kind::PenUp;
    }
    EXPECT_FALSE(down);
    EXPECT_EQ(strokes, 4);
    EXPECT_EQ(steps, nubilo::device::kAmbientLapSteps);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AmbientScriptSizes,
                         testing::Values(Size{240, 320}, Size{1024, 768}, Size{7680, 4320}, Size{1, 1},
                                         Size{16, 16}, Size{40, 8}, Size{8, 40}));

// The figure uses the middle of the display: its corners on a 240 x 320 display.
TEST(AmbientScript, FillsTheMiddleOfTheDisplay)
{
    const CompactScript script = AmbientScript(240, 320, 16);
    std::int32_t minX = 240, maxX = 0, minY = 320, maxY = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const auto c = script[i];
        if (c.kind == Kind::Wait) continue;
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    EXPECT_EQ(minX, 36);   // 15 % of 240
    EXPECT_EQ(maxX, 204);  // 85 %
    EXPECT_EQ(minY, 80);   // 25 % of 320
    EXPECT_EQ(maxY, 272);  // 85 %
}

// The text form is the same lap: parsed back, command for command.
TEST(AmbientScript, TextFormParsesBackToTheSameLap)
{
    const CompactScript script = AmbientScript(640, 480, 16);
    CompactScript parsed;
    nubilo::device::ScriptParseError error;
    ASSERT_TRUE(nubilo::device::ParseInputScript(AmbientScriptText(640, 480, 16), parsed, error)) << error.message;
    ASSERT_EQ(parsed.size(), script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        EXPECT_EQ(parsed[i].kind, script[i].kind) << i;
        EXPECT_EQ(parsed[i].x, script[i].x) << i;
        EXPECT_EQ(parsed[i].y, script[i].y) << i;
        EXPECT_EQ(parsed[i].passes, script[i].passes) << i;
    }
}

}  // namespace
