// Signals that end a run from outside: the close signals end it as closing the window does,
// with everything a normal end writes; a closed pipe on stderr loses only diagnostics.
#include "bounded_run.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using nubilo::test::kInstanceSocket;
using nubilo::test::ProgramOptions;
using nubilo::test::ScratchDir;

// The wait is there to outlast the test, so that a run that ends within the bound was ended by the
// signal and not by the script's own close.
constexpr const char* kLongRun = "wait 100000000\nclose\n";

// Both folders belong to the caller and must outlive the run. The runtime folder is kept apart
// from the working folder, and the tests poll it for the socket.
ProgramOptions LongRun(const ScratchDir& dir, const ScratchDir& runtime)
{
    dir.Write("input.txt", kLongRun);
    return {dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}, {"NUBILO_SCREENSHOT", "end.png"}}};
}

class CloseSignal : public ::testing::TestWithParam<int> {};

TEST_P(CloseSignal, EndsTheRunWithEverythingANormalEndWrites)
{
    ScratchDir dir;
    ScratchDir runtime;
    const pid_t pid = nubilo::test::StartProgram(LongRun(dir, runtime), dir / "output.txt");
    // The socket shows that the instance is up. A signal sent straight after the start could reach
    // a process not yet ready to handle it.
    ASSERT_TRUE(nubilo::test::WaitForPath(runtime / kInstanceSocket)) << dir.Read("output.txt");
    ASSERT_EQ(kill(pid, GetParam()), 0);
    // This reaps the process, so the signal has to be sent before it; the output is read
    // afterwards, when it is complete.
    const auto result = nubilo::test::WaitBounded(pid);
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    // Tells a handled signal from its default action: a process killed by SIGTERM would give
    // signal 15 and exit code -1, not 0 and 0.
    EXPECT_EQ(result.signal, 0) << output;
    EXPECT_EQ(result.exitCode, 0) << output;
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : "), std::string::npos);
    nubilo::test::RgbImage shot;
    EXPECT_TRUE(nubilo::test::ReadPng((dir / "end.png").string(), shot)) << output;
    EXPECT_NE(output.find("Nubilo ver"), std::string::npos) << "the about box shows\n" << output;
    EXPECT_FALSE(std::filesystem::exists(runtime / kInstanceSocket)) << "no stale socket";
}

// sigabbrev_np drops the SIG prefix, so the SIGTERM case is named TERM.
INSTANTIATE_TEST_SUITE_P(Signals, CloseSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The second close signal, of the same kind or another (systemd sends SIGTERM, then SIGHUP),
// ends the program at once, by that signal, and the write under way leaves no temporary.
class SecondCloseSignal : public ::testing::TestWithParam<int> {};

TEST_P(SecondCloseSignal, EndsAtOnceAndLeavesNoTemporary)
{
    ScratchDir dir;
    ScratchDir runtime;
    // A large screen, so that the screenshot at the end takes a while to write.
    ProgramOptions options = LongRun(dir, runtime);
    options.environment["NUBILO_SCREEN"] = "4096x2048";
    const pid_t pid = nubilo::test::StartProgram(options, dir / "output.txt");
    ASSERT_TRUE(nubilo::test::WaitForPath(runtime / kInstanceSocket)) << dir.Read("output.txt");
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // The report is written first; then the screenshot is under way, in its temporary file.
    ASSERT_TRUE(nubilo::test::WaitForPath(dir / "RunInfo.txt")) << dir.Read("output.txt");
    bool writing = false;
    for (int poll = 0; poll < 20000 && !writing; ++poll) {
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            writing = writing || entry.path().filename().string().rfind(".end.png.", 0) == 0;
        if (!writing) usleep(1000);
    }
    ASSERT_TRUE(writing) << dir.Read("output.txt");
    ASSERT_EQ(kill(pid, GetParam()), 0);
    const auto result = nubilo::test::WaitBounded(pid);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, GetParam()) << dir.Read("output.txt");
    EXPECT_FALSE(dir.Exists("end.png"));
    EXPECT_EQ(nubilo::test::ListFolder(dir.Path()), "RunInfo.txt input.txt output.txt") << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(AfterSigterm, SecondCloseSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(ClosedPipe, StderrGoneTheRunGoesOnAndWritesEverything)
{
    ScratchDir dir;
    ScratchDir runtime;
    dir.Write("input.txt", "wait 3\ncapture a.tga\nwait 3\ncapture b.tga\nscreenshot c.png\nwait 3\nclose\n");
    int fds[2];
    // Close-on-exec keeps the program from inheriting the read end; with a copy of its own, the
    // pipe would not break when the test closes fds[0].
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    // As `nubilo 2>&1 | head -1`: the reader takes the first line and goes.
    const pid_t pid = nubilo::test::StartProgram(
        {dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}, {"NUBILO_SCREENSHOT", "end.png"}}},
        "/proc/self/fd/" + std::to_string(fds[1]));
    // With the test's write end gone, a program that ends without output makes poll report the
    // hang-up and read return 0, so the test fails instead of blocking.
    close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 30'000), 1);
    char first[64];
    ASSERT_GT(read(fds[0], first, 1), 0);
    // No reader is left, so later writes to the pipe fail with EPIPE and raise SIGPIPE, whose
    // default action would show up in result.signal.
    close(fds[0]);
    const auto result = nubilo::test::WaitBounded(pid);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 0);
    for (const char* name : {"a.tga", "b.tga", "c.png", "end.png", "RunInfo.txt"}) EXPECT_TRUE(dir.Exists(name)) << name;
}

}  // namespace
