// Outputs that were asked for and never written are said to be missing, once, and make the exit
// code 3: on a second start while another instance runs (which writes nothing at all, not a
// picture of a display it never drew on), and on a display the program cannot drive, where the
// script's screenshot and capture lines are never reached.
#include "bounded_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::ListFolder;
using nubilo::test::ProgramOptions;
using nubilo::test::ScratchDir;

struct MissingCase {
    const char* label;
    bool secondStart;         // another instance runs in the same runtime folder
    const char* pixelFormat;  // NUBILO_PIXEL_FORMAT, or empty
    const char* script;
    const char* screenshot;   // NUBILO_SCREENSHOT, or empty
    int exitCode;
    const char* line;         // in the output exactly once
    const char* folder;       // what the run leaves, by name
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.label; }

class MissingOutputs : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingOutputs, SaidOnceAndExitThree)
{
    const MissingCase& c = GetParam();
    ScratchDir runtime;
    ScratchDir first;
    pid_t running = -1;
    if (c.secondStart) {
        first.Write("input.txt", "wait 100000000\n");
        running = nubilo::test::StartProgram(
            {first.Path(), runtime.Path(), {{"NUBILO_INPUT", (first / "input.txt").string()}}}, first / "output.txt");
        ASSERT_TRUE(nubilo::test::WaitForPath(runtime / nubilo::test::kInstanceSocket)) << first.Read("output.txt");
    }
    ScratchDir dir;
    dir.Write("input.txt", c.script);
    ProgramOptions options{dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    if (c.screenshot[0] != 0) options.environment["NUBILO_SCREENSHOT"] = c.screenshot;
    if (c.pixelFormat[0] != 0) options.environment["NUBILO_PIXEL_FORMAT"] = c.pixelFormat;
    const auto result = nubilo::test::RunBounded(options, dir / "output.txt");
    if (running > 0) {
        kill(running, SIGKILL);
        nubilo::test::WaitBounded(running);
    }
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, c.exitCode) << output;
    EXPECT_EQ(CountLinesWith(output, c.line), 1) << output;
    EXPECT_EQ(ListFolder(dir.Path()), c.folder) << output;
}

constexpr const char* kOther = "nubilo: another instance is running and was asked to come to the front; this start writes nothing";

INSTANTIATE_TEST_SUITE_P(
    Runs, MissingOutputs,
    ::testing::Values(
        MissingCase{"second_start_screenshot", true, "", "wait 3\nclose\n", "end.png", 3, kOther, "input.txt output.txt"},
        MissingCase{"second_start_script_outputs", true, "", "wait 3\nscreenshot s.png\ncapture c.tga\nclose\n", "", 3,
                    kOther, "input.txt output.txt"},
        MissingCase{"second_start_nothing_asked", true, "", "wait 3\nclose\n", "", 0, kOther, "input.txt output.txt"},
        MissingCase{"unsupported_script_outputs", false, "rgb555", "wait 3\nscreenshot s.png\ncapture c.tga\nclose\n", "", 3,
                    "nubilo: 2 screenshot and capture lines of the input script not written: the display is not supported",
                    "RunInfo.txt input.txt output.txt"},
        // The end's screenshot shows the display as it is, driven or not.
        MissingCase{"unsupported_screenshot_and_line", false, "palette8", "screenshot s.png\n", "end.png", 3,
                    "nubilo: 1 screenshot or capture line of the input script not written: the display is not supported",
                    "RunInfo.txt end.png input.txt output.txt"},
        MissingCase{"run_ended_first", false, "", "wait 3\nclose\nwait 2\ncapture late.tga\n", "", 3,
                    "nubilo: 1 screenshot or capture line of the input script not written: the run ended before them",
                    "RunInfo.txt input.txt output.txt"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
