// Runs under resource limits: a file-size limit makes a write fail as a full disk does (never a
// kill), no memory for a screenshot or capture costs only that output, and a small stack is
// enough. Each limit gives one line per output it costs, the report still comes, and the exit
// code is 3 when an output that was asked for is missing.
#include "bounded_run.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::ListFolder;
using nubilo::test::ProgramOptions;
using nubilo::test::ScratchDir;

struct LimitCase {
    const char* label;
    int resource;
    rlim_t limit;
    const char* script;
    const char* screenshot;                // NUBILO_SCREENSHOT, or empty
    int exitCode;
    std::vector<const char*> lines;        // each in the output exactly once
    const char* folder;                    // what the run leaves, by name
};

// The output through a pipe, which a file-size limit does not bind.
nubilo::test::BoundedResult RunIntoPipe(const ProgramOptions& options, std::string& output)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = nubilo::test::StartProgram(options, "/proc/self/fd/" + std::to_string(fds[1]));
    close(fds[1]);
    std::thread reader([&output, fd = fds[0]] {
        char chunk[4096];
        for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<std::size_t>(got));
        close(fd);
    });
    const auto result = nubilo::test::WaitBounded(pid);
    reader.join();
    return result;
}

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.label; }

class ResourceLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ResourceLimit, CostsOnlyTheOutputsItStopsWithOneLineEach)
{
    const LimitCase& c = GetParam();
    ScratchDir dir;
    ScratchDir runtime;
    dir.Write("input.txt", c.script);
    ProgramOptions options{dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    if (c.screenshot[0] != 0) options.environment["NUBILO_SCREENSHOT"] = c.screenshot;
    options.limits.push_back({c.resource, c.limit});
    std::string output;
    const auto result = RunIntoPipe(options, output);
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.signal, 0) << output;
    EXPECT_EQ(result.exitCode, c.exitCode) << output;
    for (const char* line : c.lines) EXPECT_EQ(CountLinesWith(output, line), 1) << line << "\n" << output;
    EXPECT_NE(output.find("Nubilo ver"), std::string::npos) << "the run ends as usual\n" << output;
    EXPECT_EQ(ListFolder(dir.Path()), c.folder) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ResourceLimit,
    ::testing::Values(
        // A 240x320 capture is 230,418 bytes; the report and a screenshot are far smaller.
        LimitCase{"file_size_capture", RLIMIT_FSIZE, 100'000, "wait 3\ncapture big.tga\nscreenshot s.png\nclose\n", "", 3,
                  {"TGA: writing big.tga failed: File too large", "Screen capture not saved to big.tga"},
                  "RunInfo.txt input.txt s.png"},
        // Nothing can be written at all: not the lock's process id, not the report, not the
        // screenshot that was asked for.
        LimitCase{"file_size_zero", RLIMIT_FSIZE, 0, "wait 3\nclose\n", "end.png", 3,
                  {"cannot write the process id into", "Could not write RunInfo.txt: File too large",
                   "nubilo: NUBILO_SCREENSHOT: cannot write end.png: File too large"},
                  "input.txt"},
        LimitCase{"file_size_zero_nothing_asked", RLIMIT_FSIZE, 0, "wait 3\nclose\n", "", 0,
                  {"Could not write RunInfo.txt: File too large"}, "input.txt"},
        // The script is read through a buffer of 64 KiB, which must not live on the stack.
        LimitCase{"stack_64k", RLIMIT_STACK, 64 << 10, "wait 3\nscreenshot s.png\ncapture c.tga\nclose\n", "", 0, {},
                  "RunInfo.txt c.tga input.txt s.png"}),
    [](const auto& info) { return std::string(info.param.label); });

// The address space the program takes for a run on this display, read while it runs.
long PeakAddressSpaceKiB(const ProgramOptions& base)
{
    ScratchDir dir;
    ScratchDir runtime;
    dir.Write("input.txt", "wait 3\nwait 100000000\n");
    ProgramOptions options = base;
    options.workingDir = dir.Path();
    options.runtimeDir = runtime.Path();
    options.environment["NUBILO_INPUT"] = (dir / "input.txt").string();
    const pid_t pid = nubilo::test::StartProgram(options, dir / "output.txt");
    long peak = 0;
    // A large field's stores are measured once its buffers and the workers are all made: by
    // that line the run holds everything it will. A fixed pause came too soon on a loaded machine.
    if (nubilo::test::WaitForText(dir / "output.txt", "Large field stores:")) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmPeak:", 0) == 0) peak = std::stol(line.substr(7));
    }
    kill(pid, SIGKILL);
    nubilo::test::WaitBounded(pid);
    return peak;
}

TEST(NoMemory, ScreenshotsAndCapturesThatDoNotFitAreOneLineEachAndTheRunGoesOn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator ends the program on a failed allocation by design";
#endif
    // A large display: a copy of its pixels for a picture is tens of megabytes, more than the
    // limit leaves over what the run itself holds.
    ProgramOptions base;
    base.environment["NUBILO_SCREEN"] = "4096x4096";
    const long peak = PeakAddressSpaceKiB(base);
    ASSERT_GT(peak, 0) << "the run's size could not be read";

    ScratchDir dir;
    ScratchDir runtime;
    dir.Write("input.txt", "wait 3\ncapture c.tga\nscreenshot s.png\nwait 2\nclose\n");
    ProgramOptions options = base;
    options.workingDir = dir.Path();
    options.runtimeDir = runtime.Path();
    options.environment["NUBILO_INPUT"] = (dir / "input.txt").string();
    options.environment["NUBILO_SCREENSHOT"] = "end.png";
    options.limits.push_back({RLIMIT_AS, static_cast<rlim_t>(peak + (16 << 10)) << 10});
    const auto result = nubilo::test::RunBounded(options, dir / "output.txt");
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.signal, 0) << output;
    EXPECT_EQ(result.exitCode, 3) << output;
    EXPECT_EQ(CountLinesWith(output, "Screen capture not saved"), 1) << output;
    EXPECT_EQ(CountLinesWith(output, "Screen capture not saved: not enough memory for 4096x4096 pixels"), 1) << output;
    EXPECT_EQ(CountLinesWith(output, "nubilo: screenshot: cannot write s.png: not enough memory for 4096x4096 pixels"), 1)
        << output;
    EXPECT_EQ(CountLinesWith(output, "nubilo: NUBILO_SCREENSHOT: cannot write end.png: not enough memory"), 1) << output;
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 5\r\n"), std::string::npos) << dir.Read("RunInfo.txt");
    EXPECT_EQ(ListFolder(dir.Path()), "RunInfo.txt input.txt output.txt");
}

}  // namespace
