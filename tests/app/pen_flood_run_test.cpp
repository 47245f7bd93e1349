// A flood of pen events far outside the display is clamped and keeps the step timing.
#include "program_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nubilo::test::RunProgram;
using nubilo::test::ScratchDir;

TEST(PenInput, FloodOfFarOutsideEventsIsClampedAndKeepsTheStepTiming)
{
    ScratchDir dir;
    std::string script = "wait 5\ndown -100000 -100000\n";
    for (int i = 0; i < 10000; ++i)
        script += "move " + std::to_string((i % 2 == 0 ? 1 : -1) * (70000 + i)) + " " + std::to_string(i * 997) + "\n";
    // Far right and above the top clamps onto the exit button's corner.
    script += "move 99999999 -5\nwait 5\nclose\n";
    dir.Write("input.txt", script);
    const auto result = RunProgram({dir.Path(), {}, {{"NUBILO_INPUT", (dir / "input.txt").string()}}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // All of them arrive before step 6, which sees the pen on the button and ends the run.
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 6\r\n"), std::string::npos) << dir.Read("RunInfo.txt");
}

}  // namespace
