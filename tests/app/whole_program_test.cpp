// Whole runs of the program on the headless device, as a user (or a script) drives it.
#include "program_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nubilo::test::ProgramOptions;
using nubilo::test::RunProgram;
using nubilo::test::ScratchDir;

// The report's lines with the run's own figures left out: those lines must start with the text
// given and go on with a number (fixed point with six decimals where fixed is set).
struct ReportLine {
    const char* text;
    bool figure;
    bool fixed;
};
// Entry i is matched against line i + 1 of the report, so the order here is the report's own. The
// fixed values are those of the supported display: 240 pixels of 2 bytes give the pitch of 480.
constexpr ReportLine kReportShape[] = {
    {"== Run info ==", false, false},       {"Version    : 1, 0, 0, 2", false, false},
    {"Num Frames : ", true, false},         {"Total time : ", true, true},
    {"FPS        : ", true, true},          {"== Device info ==", false, false},
    {"Bit depth  : 16", false, false},      {"Pitch X    : 2", false, false},
    {"Pitch Y    : 480", false, false},     {"Width      : 240", false, false},
    {"Height     : 320", false, false},     {"Flags      : kfDirect kfDirect565 ", false, false},
    {"Raw flags  : a0", false, false},
};

// Accepts decimal digits only: no sign, space or exponent, and at least one digit before the dot.
// With fixed set, "12.500000" passes while "12.5" and ".500000" do not.
bool IsFigure(const std::string& text, bool fixed)
{
    const auto dot = text.find('.');
    const std::string whole = fixed ? text.substr(0, dot) : text;
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos) return false;
    if (!fixed) return true;
    // The test for npos comes first because the arithmetic needs a real position. In "12.500000"
    // the size is 9 and the dot is at 2, so 9 - 2 - 1 = 6 decimals; a second dot fails the digit
    // search.
    return dot != std::string::npos && text.size() - dot - 1 == 6 &&
           text.find_first_not_of("0123456789", dot + 1) == std::string::npos;
}

// Lines are separated by CR LF, and the last one has no line end.
::testing::AssertionResult HasReportShape(const std::string& report)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::size(kReportShape); ++i) {
        const bool last = i + 1 == std::size(kReportShape);
        // The last line takes all that remains, so a line end or extra text after it becomes part
        // of the line and fails the comparison.
        const std::size_t end = last ? report.size() : report.find("\r\n", start);
        if (end == std::string::npos) return ::testing::AssertionFailure() << "line " << i + 1 << " missing:\n" << report;
        const std::string line = report.substr(start, end - start);
        const ReportLine& want = kReportShape[i];
        // rfind with position 0 matches only at the start of the line. The figure is cut out only
        // once the prefix has matched, so substr cannot start past the end and throw.
        const bool ok = want.figure ? line.rfind(want.text, 0) == 0 &&
                                          IsFigure(line.substr(std::strlen(want.text)), want.fixed)
                                    : line == want.text;
        if (!ok) return ::testing::AssertionFailure() << "line " << i + 1 << " is \"" << line << "\"";
        start = end + 2;
    }
    return ::testing::AssertionSuccess();
}

// Gives -1 when the label is missing, which fails the check for more than 0 frames as well as the
// exact counts. atoi stops at the CR after the digits.
int ReportedFrames(const std::string& report)
{
    const std::string label = "Num Frames : ";
    const auto at = report.find(label);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + label.size());
}

struct RunCase {
    const char* label;
    const char* script;  // nullptr: the built-in demo
    std::map<std::string, std::string> environment;
    const char* expectedOutput;  // a text the run's output must hold
    int expectedFrames;          // -1: any number above 0
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.label; }

class WholeProgram : public ::testing::TestWithParam<RunCase> {};

TEST_P(WholeProgram, EndsWithReportAndAboutBox)
{
    const RunCase& c = GetParam();
    ScratchDir dir;
    ProgramOptions options{dir.Path(), {}, c.environment};
    // With a null script the test leaves NUBILO_INPUT alone, which is how the first case gets the
    // demo.
    if (c.script != nullptr) {
        dir.Write("input.txt", c.script);
        options.environment["NUBILO_INPUT"] = (dir / "input.txt").string();
    }
    const auto result = RunProgram(options);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string report = dir.Read("RunInfo.txt");
    EXPECT_TRUE(HasReportShape(report));
    if (c.expectedFrames < 0)
        EXPECT_GT(ReportedFrames(report), 0);
    else
        EXPECT_EQ(ReportedFrames(report), c.expectedFrames);
    EXPECT_NE(result.output.find(c.expectedOutput), std::string::npos) << result.output;
}

// The waits add up to the frames expected: 5 + 5 = 10 in the cases with two waits, also while the
// window is deactivated. A key or a close adds none, but the tap at 239 0, the top right pixel,
// ends the run one frame after its wait: 20 + 1 = 21.
INSTANTIATE_TEST_SUITE_P(
    Runs, WholeProgram,
    ::testing::Values(
        RunCase{"demo_ends_on_the_exit_button", nullptr, {}, "Nubilo ver 1, 0, 0, 2", -1},
        RunCase{"exit_button_tap", "wait 20\ndown 239 0\n", {}, "Project homepage : ", 21},
        RunCase{"ctrl_q_closes", "wait 10\nkey ctrl+q\n", {}, "Nubilo ver 1, 0, 0, 2", 10},
        RunCase{"ctrl_a_does_nothing", "wait 5\nkey ctrl+a\nwait 5\nclose\n", {}, "Nubilo ver", 10},
        RunCase{"script_end_closes_the_window", "wait 7\n", {}, "Nubilo ver", 7},
        RunCase{"deactivated_run_goes_on", "activate 0\nwait 5\nactivate 1\nwait 5\nclose\n", {}, "Nubilo ver", 10}),
    [](const auto& info) { return std::string(info.param.label); });

struct UnsupportedCase {
    const char* label;
    const char* pixelFormat;
    // A line the report must hold, CR LF included; for row_gap it is the pitch line, not the flags
    // line.
    const char* flagsLine;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const UnsupportedCase& c, std::ostream* os) { *os << c.label; }

class UnsupportedDisplay : public ::testing::TestWithParam<UnsupportedCase> {};

TEST_P(UnsupportedDisplay, SaysDohAndWritesTheZeroReport)
{
    ScratchDir dir;
    const auto result = RunProgram({dir.Path(), {}, {{"NUBILO_PIXEL_FORMAT", GetParam().pixelFormat}}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Doh!"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Device not supported, pls submit your RunInfo.txt to "), std::string::npos);
    EXPECT_EQ(result.output.find("Nubilo ver"), std::string::npos) << "no about box on this path";
    const std::string report = dir.Read("RunInfo.txt");
    // One search for all three lines also requires them to be adjacent and in this order. With no
    // frames and no time, FPS has to come out as 0.000000.
    EXPECT_NE(report.find("Num Frames : 0\r\nTotal time : 0.000000\r\nFPS        : 0.000000\r\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find(GetParam().flagsLine), std::string::npos) << report;
}

// row_gap keeps rgb565 but not the packed rows: 240 pixels of 2 bytes fill 480 bytes, so a pitch
// of 512 leaves 32 over in each row.
INSTANTIATE_TEST_SUITE_P(Formats, UnsupportedDisplay,
                         ::testing::Values(UnsupportedCase{"rgb555", "rgb555", "Flags      : kfDirect kfDirect555 \r\n"},
                                           UnsupportedCase{"row_gap", "rgb565,pitch=512", "Pitch Y    : 512\r\n"},
                                           UnsupportedCase{"palette8", "palette8", "Flags      : kfPalette \r\n"},
                                           UnsupportedCase{"rgb888", "rgb888", "Flags      : kfDirect kfDirect888 \r\n"},
                                           UnsupportedCase{"landscape", "rgb565,landscape",
                                                           "Flags      : kfLandscape kfDirect kfDirect565 \r\n"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SingleInstance, SecondStartReturnsAtOnceWithoutReport)
{
    ScratchDir first;
    ScratchDir second;
    first.Write("input.txt", "wait 100000000\n");
    ProgramOptions running{first.Path(), first.Path(), {{"NUBILO_INPUT", (first / "input.txt").string()}}};
    // A copy with no configuration beside it, whose missing file is the sign it has started.
    std::filesystem::copy_file(NUBILO_EXECUTABLE, first / "nubilo");
    running.executable = first / "nubilo";
    const pid_t pid = nubilo::test::StartProgram(running, first / "output.txt");
    ASSERT_GT(pid, 0);
    // The first instance holds the lock once its window exists.
    bool ready = false;
    for (int i = 0; i < 200 && !ready; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ready = first.Read("output.txt").find("File not found") != std::string::npos;
    }
    EXPECT_TRUE(ready) << first.Read("output.txt");

    const auto result = RunProgram({second.Path(), first.Path(), {}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(second.Exists("RunInfo.txt"));

    // A killed first instance leaves its lock behind; it must not block the next start.
    kill(pid, SIGKILL);
    nubilo::test::WaitProgram(pid);
    second.Write("input.txt", "wait 3\n");
    const auto restarted =
        RunProgram({second.Path(), first.Path(), {{"NUBILO_INPUT", (second / "input.txt").string()}}});
    EXPECT_EQ(restarted.exitCode, 0) << restarted.output;
    EXPECT_EQ(ReportedFrames(second.Read("RunInfo.txt")), 3);
}

TEST(Determinism, SameScriptGivesTheSameScreenshot)
{
    const char* script =
        "wait 40\ndown 100 100\nwait 20\nmove 140 180\nwait 20\nup 140 180\nwait 30\nscreenshot shot.png\n";
    std::string shots[2];
    for (auto& shot : shots) {
        ScratchDir dir;
        dir.Write("input.txt", script);
        const auto result = RunProgram({dir.Path(), {}, {{"NUBILO_INPUT", (dir / "input.txt").string()}}});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        shot = dir.Read("shot.png");
    }
    // Two empty strings would compare equal too, so the comparison means nothing without this
    // check.
    ASSERT_FALSE(shots[0].empty());
    EXPECT_EQ(shots[0], shots[1]);
}

// A wait counts steps, not passes: on the real clock, whose passes mostly run no step, the same
// script ends on the same frame after the same number of steps as on the virtual clock.
TEST(Determinism, RealClockScriptEndsOnTheVirtualClocksFrame)
{
    // The waits make 20 + 15 + 10 + 15 = 60 steps, the count that both reports must give.
    const char* script = "wait 20\ndown 100 100\nwait 15\nmove 140 180\nwait 10\nup 140 180\nwait 15\n";
    std::string shots[2];
    std::string reports[2];
    const char* clocks[] = {"virtual", "real"};
    for (int i = 0; i < 2; ++i) {
        ScratchDir dir;
        dir.Write("input.txt", script);
        const auto result = RunProgram({dir.Path(),
                                        {},
                                        {{"NUBILO_INPUT", (dir / "input.txt").string()},
                                         {"NUBILO_CLOCK", clocks[i]},
                                         {"NUBILO_SCREENSHOT", (dir / "shot.png").string()}}});
        ASSERT_EQ(result.exitCode, 0) << clocks[i] << ": " << result.output;
        shots[i] = dir.Read("shot.png");
        reports[i] = dir.Read("RunInfo.txt");
    }
    EXPECT_EQ(ReportedFrames(reports[0]), 60) << reports[0];
    EXPECT_EQ(ReportedFrames(reports[1]), 60) << reports[1];
    ASSERT_FALSE(shots[0].empty());
    EXPECT_EQ(shots[0], shots[1]);
}

}  // namespace
