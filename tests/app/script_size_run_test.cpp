// Input scripts far larger than anyone writes by hand: memory stays a small multiple of the
// file, a bad line's message stays short, and a pen position however far out is clamped.
#include "bounded_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::ProgramOptions;
using nubilo::test::ScratchDir;

constexpr std::size_t kScriptBytes = 16u << 20;

ProgramOptions ScriptedRun(const ScratchDir& dir, const ScratchDir& runtime)
{
    ProgramOptions options{dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps freed blocks resident for a while; that is its memory, not ours.
    options.environment["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=1:quarantine_size_mb=0";
#endif
    return options;
}

// The line repeated to fill about kScriptBytes, written a block at a time.
void WriteRepeated(const std::filesystem::path& path, const std::string& line, const std::string& last)
{
    std::string block;
    while (block.size() + line.size() <= 65536) block += line;
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written + block.size() <= kScriptBytes; written += block.size()) out << block;
    out << last;
}

struct SizeCase {
    const char* label;
    const char* line;  // repeated
    const char* last;  // ends the script
    int exitCode;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.label; }

class LargeScript : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LargeScript, PeakMemoryStaysWithinFourTimesTheFile)
{
    const SizeCase& c = GetParam();
    ScratchDir dir;
    ScratchDir runtime;
    // The reference: the same program with a script of one line.
    dir.Write("input.txt", "close\n");
    const auto small = nubilo::test::RunBounded(ScriptedRun(dir, runtime), dir / "output.txt");
    ASSERT_EQ(small.exitCode, 0) << dir.Read("output.txt");

    WriteRepeated(dir / "input.txt", c.line, c.last);
    const auto fileKiB = static_cast<long>(std::filesystem::file_size(dir / "input.txt") / 1024);
    const auto large = nubilo::test::RunBounded(ScriptedRun(dir, runtime), dir / "output.txt", std::chrono::seconds(240));
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(large.timedOut) << output.substr(0, 2000);
    EXPECT_EQ(large.exitCode, c.exitCode) << output.substr(0, 2000);
    EXPECT_LE(large.peakKiB - small.peakKiB, 4 * fileKiB)
        << "peak " << large.peakKiB << " KiB, with a one-line script " << small.peakKiB << " KiB, file " << fileKiB << " KiB";
    EXPECT_LT(output.size(), 2000u) << "no message grows with the file";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, LargeScript,
    ::testing::Values(SizeCase{"key_presses", "key a\n", "close\n", 0}, SizeCase{"pen_lifts", "up 9 99\n", "close\n", 0},
                      SizeCase{"empty_waits", "wait 0\n", "close\n", 0}, SizeCase{"comments", "#\n", "close\n", 0},
                      SizeCase{"one_bad_line", "xxxxxxxxxxxxxxxx", "\n", 2}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LargeScript, OneBadLineIsNamedWithItsTextCut)
{
    ScratchDir dir;
    ScratchDir runtime;
    WriteRepeated(dir / "input.txt", "wwwwwwwwwwwwwwww", "\n");
    const auto result = nubilo::test::RunBounded(ScriptedRun(dir, runtime), dir / "output.txt", std::chrono::seconds(240));
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 2);
    const std::string expected = "nubilo: NUBILO_INPUT: " + (dir / "input.txt").string() + ":1: unknown command \"" +
                                 std::string(80, 'w') + "\"... (cut, " + std::to_string(kScriptBytes) +
                                 " bytes in all) (wait, down, move, up, key, activate, close, screenshot, capture)\n";
    EXPECT_EQ(output, expected);
}

struct FarCase {
    const char* label;
    const char* position;  // X Y, far right and above the top: the exit button's corner
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const FarCase& c, std::ostream* os) { *os << c.label; }

class FarPen : public ::testing::TestWithParam<FarCase> {};

TEST_P(FarPen, ClampedToTheDisplayEdge)
{
    ScratchDir dir;
    ScratchDir runtime;
    dir.Write("input.txt", std::string("wait 5\ndown ") + GetParam().position + "\nwait 5\nclose\n");
    const auto result = nubilo::test::RunBounded(ScriptedRun(dir, runtime), dir / "output.txt");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << dir.Read("output.txt");
    // Step 6 sees the pen on the exit button and ends the run.
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 6\r\n"), std::string::npos) << dir.Read("RunInfo.txt");
}

INSTANTIATE_TEST_SUITE_P(Positions, FarPen,
                         ::testing::Values(FarCase{"just_past_32_bits", "2147483648 -2147483649"},
                                           FarCase{"past_64_bits", "99999999999999999999999999 -99999999999999999999999999"},
                                           FarCase{"signs_and_zeros", "+0000004294967296 -0000000000000000000001"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FarPen, NotANumberIsStillAnError)
{
    ScratchDir dir;
    ScratchDir runtime;
    dir.Write("input.txt", "wait 5\ndown 99999999999999999999x 0\nclose\n");
    const auto result = nubilo::test::RunBounded(ScriptedRun(dir, runtime), dir / "output.txt");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(CountLinesWith(dir.Read("output.txt"), ":2: bad pixel coordinate \"99999999999999999999x\""), 1)
        << dir.Read("output.txt");
    EXPECT_FALSE(dir.Exists("RunInfo.txt"));
}

}  // namespace
