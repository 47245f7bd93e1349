// A tap on the exit button of any length ends the run on every device that has a pen: the
// release waits until a step has seen the press. A script's lines stay as written: its down and
// up with no wait between them fall within one step, which sees no press.
#include "program_run.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using nubilo::test::ScratchDir;

// "Num Frames : N" of the run's report, or -1.
int FramesInReport(const ScratchDir& dir)
{
    const std::string text = nubilo::test::ReadFile((dir / "RunInfo.txt").string());
    const std::size_t at = text.find("Num Frames : ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 13);
}

struct Tap {
    const char* name;
    const char* device;  // "headless": a script; "window": a live tap under a virtual X server
    const char* script;  // headless only
    int holdMilliseconds;  // window only
    bool ends;           // the tap, not the script's end, ends the run
};

class TapRun : public ::testing::TestWithParam<Tap> {};

TEST_P(TapRun, ATapOnTheExitButtonReachesOneStep)
{
    const Tap& tap = GetParam();
    ScratchDir dir;
    if (std::string(tap.device) == "headless") {
        nubilo::test::ProgramOptions options;
        options.workingDir = dir.Path();
        options.environment["NUBILO_INPUT"] = (dir / "tap.txt").string();
        nubilo::test::WriteFile((dir / "tap.txt").string(), tap.script);
        const auto result = nubilo::test::RunProgram(options);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        // The script closes a step after its last line; the tap ends the run on its own step.
        EXPECT_EQ(FramesInReport(dir), tap.ends ? 6 : 25) << result.output;
        return;
    }
    const std::string command = std::string("bash '") + NUBILO_APP_TEST_DIR + "/window_tap.sh' '" + NUBILO_EXECUTABLE +
                                "' '" + dir.Path().string() + "' " + std::to_string(tap.holdMilliseconds);
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 77) GTEST_SKIP() << "no virtual X server here";
    ASSERT_EQ(code, 0) << dir.Read("output.txt");
    EXPECT_GT(FramesInReport(dir), 0);
    EXPECT_LT(FramesInReport(dir), 9000) << "the run ended by the tap, not the script";
}

const Tap kTaps[] = {
    {"ScriptPairInOneStep", "headless", "wait 5\ndown 235 5\nup 235 5\nwait 20\n", 0, false},
    {"ScriptPairAStepApart", "headless", "wait 5\ndown 235 5\nwait 1\nup 235 5\nwait 20\n", 0, true},
    {"Window0ms", "window", nullptr, 0, true},
    {"Window10ms", "window", nullptr, 10, true},
    {"Window100ms", "window", nullptr, 100, true},
};

INSTANTIATE_TEST_SUITE_P(Devices, TapRun, ::testing::ValuesIn(kTaps),
                         [](const ::testing::TestParamInfo<Tap>& info) { return std::string(info.param.name); });

}  // namespace
