// The picture stays exact and replayable: what a hack shows on the screen is, pixel for pixel,
// the frame a headless run of the same built-in pen path (the ambient lap as an input script)
// gives at some step. The hack runs on the real clock, so the step a reading caught is found by
// looking through the replay's frames, one screenshot a step (saver_replay.sh reads the screen).
#include "tests/app/program_run.h"
#include "device/ambient_script.h"
#include "effect/exit_button.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/xwd_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nubilo::test::RgbImage;
using nubilo::test::ScratchDir;

constexpr int kWidth = 240;
constexpr int kHeight = 180;
// Steps the replay shows: the readings are 2 to 5 s in at 30 steps a second; a loaded machine's
// loop falls behind the clock, never ahead of it.
constexpr std::uint64_t kReplaySteps = 300;

// The lap's script with a screenshot after every step (and of the first frame), up to steps.
std::string WithAScreenshotEachStep(const std::string& lap, std::uint64_t steps)
{
    std::ostringstream out;
    out << "screenshot frame0.png\n";
    std::istringstream lines(lap);
    std::uint64_t step = 0;
    for (std::string line; std::getline(lines, line) && step < steps;) {
        unsigned long long wait = 0;
        if (std::sscanf(line.c_str(), "wait %llu", &wait) != 1) {
            out << line << '\n';
            continue;
        }
        for (unsigned long long i = 0; i < wait && step < steps; ++i) out << "wait 1\nscreenshot frame" << ++step << ".png\n";
    }
    out << "close\n";
    return out.str();
}

bool Same(const RgbImage& a, const RgbImage& b)
{
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

int Lit(const RgbImage& image)
{
    int lit = 0;
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) lit += image.rgb[i] + image.rgb[i + 1] + image.rgb[i + 2] > 0;
    return lit;
}

TEST(SaverReplay, TheHacksPictureIsAHeadlessReplaysFrame)
{
    ScratchDir dir;
    const std::string command = std::string("timeout 90 bash '") + NUBILO_AMBIENT_TEST_DIR + "/saver_replay.sh' '" +
                                NUBILO_EXECUTABLE + "' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no virtual X server (Xvfb) installed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.Read("hack.txt");
    ASSERT_NE(dir.Read("result.txt").find("canvas_size 240x180"), std::string::npos) << dir.Read("result.txt");
    EXPECT_NE(dir.Read("result.txt").find("hack_alive yes"), std::string::npos) << dir.Read("hack.txt");

    const std::string lap = nubilo::device::AmbientScriptText(kWidth, kHeight, nubilo::effect::kExitButtonSize);
    std::filesystem::create_directories(dir / "replay");
    {
        std::ofstream script(dir / "replay" / "lap.txt");
        script << WithAScreenshotEachStep(lap, kReplaySteps);
    }
    nubilo::test::ProgramOptions options;
    options.workingDir = dir / "replay";
    options.environment = {{"NUBILO_INPUT", "lap.txt"}, {"NUBILO_SCREEN", "240x180"}};
    const nubilo::test::RunResult run = nubilo::test::RunProgram(options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<RgbImage> frames(kReplaySteps + 1);
    for (std::uint64_t step = 0; step <= kReplaySteps; ++step)
        ASSERT_TRUE(nubilo::test::ReadPng((dir / "replay" / ("frame" + std::to_string(step) + ".png")).string(), frames[step]))
            << step;

    // Each reading, where it is a whole frame: the step whose frame it is. A reading may catch
    // the window between two parts of one frame's drawing, so not every one need match; at
    // least half do, later readings at later steps.
    int matched = 0;
    std::uint64_t lastStep = 0;
    std::string report;
    for (int i = 1; i <= 6; ++i) {
        RgbImage shot;
        ASSERT_TRUE(nubilo::test::ReadXwd((dir / ("shot" + std::to_string(i) + ".xwd")).string(), shot)) << i;
        ASSERT_EQ(shot.width, kWidth);
        ASSERT_EQ(shot.height, kHeight);
        EXPECT_GT(Lit(shot), 200) << "reading " << i << " shows no picture";
        for (std::uint64_t step = 1; step <= kReplaySteps; ++step) {
            if (!Same(shot, frames[step])) continue;
            report += " reading " + std::to_string(i) + ": step " + std::to_string(step);
            EXPECT_GE(step, lastStep) << report;
            EXPECT_GE(step, 30u) << "two seconds in, the hack is past its first second";
            lastStep = step;
            ++matched;
            break;
        }
    }
    EXPECT_GE(matched, 3) << "readings that are a replay's frame:" << report;
    std::cout << "[ NOTE ] " << report << '\n';
}

}  // namespace
