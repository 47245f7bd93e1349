// Headless runs on the real clock: the report's time is the run's, however short its passes;
// a pass with nothing to do waits for the next step instead of spinning; and a stop of the
// whole process (as a suspended machine or a hidden tab) is made up for one second at most,
// not in a burst of every step it missed.
#include "bounded_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

using nubilo::test::ProgramOptions;
using nubilo::test::ScratchDir;

constexpr double kStepSeconds = 0.033203125;

struct Report {
    int frames = -1;
    double seconds = -1;
};

Report ReadReport(const ScratchDir& dir)
{
    Report report;
    const std::string text = dir.Read("RunInfo.txt");
    const auto frames = text.find("Num Frames : ");
    const auto time = text.find("Total time : ");
    if (frames != std::string::npos) report.frames = std::stoi(text.substr(frames + 13));
    if (time != std::string::npos) report.seconds = std::stod(text.substr(time + 13));
    return report;
}

ProgramOptions RealClockRun(const ScratchDir& dir, const ScratchDir& runtime, int steps)
{
    dir.Write("input.txt", "wait " + std::to_string(steps) + "\nclose\n");
    return {dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}, {"NUBILO_CLOCK", "real"}}};
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A real-clock run of 60 steps to its end, and the seconds the test saw it take.
struct TimedRun {
    nubilo::test::BoundedResult result;
    double wall;
};
TimedRun RunSixtySteps(const ScratchDir& dir, const ScratchDir& runtime)
{
    const auto start = std::chrono::steady_clock::now();
    TimedRun run{nubilo::test::RunBounded(RealClockRun(dir, runtime, 60), dir / "output.txt"), 0.0};
    run.wall = Since(start);
    return run;
}

TEST(RealClock, TheReportsTimeIsTheRunsTime)
{
    ScratchDir dir;
    ScratchDir runtime;
    const auto [result, wall] = RunSixtySteps(dir, runtime);
    ASSERT_FALSE(result.timedOut) << dir.Read("output.txt");
    const Report report = ReadReport(dir);
    ASSERT_EQ(report.frames, 60) << dir.Read("RunInfo.txt");
    // Every step took its time, and the run lasted no longer than the test saw it last.
    EXPECT_GE(report.seconds, report.frames * kStepSeconds) << dir.Read("RunInfo.txt");
    EXPECT_LE(report.seconds, wall) << dir.Read("RunInfo.txt");
}

TEST(RealClock, ALoopWithNothingToDoWaitsInsteadOfSpinning)
{
    ScratchDir dir;
    ScratchDir runtime;
    const auto [result, wall] = RunSixtySteps(dir, runtime);
    ASSERT_FALSE(result.timedOut) << dir.Read("output.txt");
    ASSERT_EQ(result.exitCode, 0) << dir.Read("output.txt");
    // A spinning loop keeps a core busy the whole run; steps of a small display take a sliver.
    EXPECT_LT(result.cpuSeconds, wall / 2) << "processor time " << result.cpuSeconds << " s in " << wall << " s";
}

TEST(RealClock, AStoppedRunMakesUpOneSecondAndDropsTheRest)
{
    ScratchDir dir;
    ScratchDir runtime;
    const pid_t pid = nubilo::test::StartProgram(RealClockRun(dir, runtime, 90), dir / "output.txt");
    ASSERT_TRUE(nubilo::test::WaitForPath(runtime / nubilo::test::kInstanceSocket)) << dir.Read("output.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    constexpr double kStopped = 3.0;
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(kStopped));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    const auto result = nubilo::test::WaitBounded(pid);
    ASSERT_FALSE(result.timedOut) << dir.Read("output.txt");
    ASSERT_EQ(result.exitCode, 0) << dir.Read("output.txt");
    const Report report = ReadReport(dir);
    ASSERT_EQ(report.frames, 90) << dir.Read("RunInfo.txt");
    // The time no step stands for: all of the stop but the second made up. Made up whole, the
    // steps would account for the whole run.
    const double dropped = report.seconds - report.frames * kStepSeconds;
    EXPECT_GT(dropped, kStopped - 1.0 - 0.5) << dir.Read("RunInfo.txt");
    EXPECT_GE(report.seconds, kStopped) << "the report counts the stop\n" << dir.Read("RunInfo.txt");
}

}  // namespace
