// Files the program reads and the path it reads them by, in hostile surroundings: a FIFO as the
// configuration file, a folder name that is not UTF-8, an executable path too long for the
// path buffer, and an executable deleted or replaced while it runs.
#include "bounded_run.h"
#include "tests/support/file_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::ProgramOptions;
using nubilo::test::ScratchDir;
using nubilo::test::WriteFile;

// The tests judge by the red channel alone: this colour reads back as 255, while kGreen and the
// default (0, 28, 255) both read back as 0.
constexpr const char* kRed = "<c><exit_button r=\"1\" g=\"0\" b=\"0\"/></c>";
constexpr const char* kGreen = "<c><exit_button r=\"0\" g=\"1\" b=\"0\"/></c>";

// A short run of a copy of the executable in exeDir; its last frame goes to shot.png.
nubilo::test::BoundedResult RunCopy(const ScratchDir& dir, const std::filesystem::path& exeDir, std::string& output)
{
    // A caller may already have made the folder to put its configuration file in; an existing
    // folder is no error here.
    std::filesystem::create_directories(exeDir);
    ProgramOptions options{dir.Path(), {}, {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    options.executable = nubilo::test::InstallExecutable(exeDir);
    dir.Write("input.txt", "wait 3\nscreenshot shot.png\nclose\n");
    const auto result = nubilo::test::RunBounded(options, dir / "output.txt");
    output = dir.Read("output.txt");
    return result;
}

// The red channel of the exit button's top-right pixel: 255 with kRed, 0 with kGreen.
int ButtonRed(const ScratchDir& dir)
{
    nubilo::test::RgbImage shot;
    // A missing or unreadable screenshot gives -1, which equals neither 255 nor 0, so a run that
    // drew nothing cannot pass for either colour.
    if (!nubilo::test::ReadPng((dir / "shot.png").string(), shot)) return -1;
    return shot.At(shot.width - 1, 0)[0];
}

TEST(ConfigFile, FifoIsNotFoundAndTheStartDoesNotWait)
{
    ScratchDir dir;
    const auto exeDir = dir / "bin";
    std::filesystem::create_directories(exeDir);
    // Opening a FIFO for reading normally blocks until a writer comes, and none comes here. A
    // program that opened it that way would hang at its start, which the bounded run reports as
    // timedOut.
    ASSERT_EQ(mkfifo((exeDir / "Nubilo_Config.txt").c_str(), 0600), 0);
    std::string output;
    const auto result = RunCopy(dir, exeDir, output);
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, 0) << output;
    // With the search below, this means that the not-found message is the one line that names the
    // file.
    EXPECT_EQ(CountLinesWith(output, "Nubilo_Config.txt"), 1) << output;
    EXPECT_NE(output.find("File not found Nubilo_Config.txt\n"), std::string::npos) << output;
}

TEST(ExecutableFolder, NotUtf8ReadsItsOwnConfigurationNeverAnotherFolders)
{
    ScratchDir dir;
    // "caf" and a Latin-1 e-acute; the decoy is the name it would become through U+FFFD.
    const auto own = dir / "caf\xe9";
    const auto decoy = dir / "caf\xef\xbf\xbd";
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(decoy);
    // Both folders hold a valid file, so a path that lost its odd byte on the way would still find
    // a configuration, but the wrong one: the button's red would be 0 instead of 255.
    WriteFile(own / "Nubilo_Config.txt", kRed);
    WriteFile(decoy / "Nubilo_Config.txt", kGreen);
    std::string output;
    const auto result = RunCopy(dir, own, output);
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, 0) << output;
    EXPECT_EQ(CountLinesWith(output, "Nubilo_Config.txt"), 0) << output;
    EXPECT_EQ(ButtonRed(dir), 255) << "the configuration beside the executable\n" << output;
}

// The whole executable path is folderBytes + nameBytes long; the separator between the two counts
// once, in folderBytes, and no terminator is counted.
struct LongPathCase {
    const char* label;
    std::size_t folderBytes;  // the executable's folder, its separator included
    std::size_t nameBytes;    // the executable's file name
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const LongPathCase& c, std::ostream* os) { *os << c.label; }

class LongExecutablePath : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(LongExecutablePath, SaysPathTooLongAndRuns)
{
    const LongPathCase& c = GetParam();
    ScratchDir dir;
    auto folder = dir.Path();
    // Leaves at least two bytes to fill: a separator and one letter.
    ASSERT_LT(folder.string().size() + 2, c.folderBytes) << "scratch folder too long for this case";
    // Adds folders of at most 100 letters, each costing one more byte for its separator, until
    // only the final separator is lacking. From a 20-byte scratch path to folderBytes 300, the
    // lengths go 20, 121, 222 and, with a last name of 76 letters, 299.
    while (folder.string().size() + 1 < c.folderBytes) {
        const std::size_t left = c.folderBytes - folder.string().size() - 1;
        folder /= std::string(left > 101 ? 100 : left - 1, 'd');
    }
    ASSERT_EQ(folder.string().size() + 1, c.folderBytes);
    std::filesystem::create_directories(folder);
    // The file does exist beside the executable, so a red of 0 at the end shows that it was not
    // used, not that it was absent.
    WriteFile(folder / "Nubilo_Config.txt", kRed);
    ProgramOptions options{dir.Path(), {}, {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    options.executable = folder / std::string(c.nameBytes, 'n');
    std::filesystem::copy_file(NUBILO_EXECUTABLE, options.executable);
    dir.Write("input.txt", "wait 3\nscreenshot shot.png\nclose\n");
    const auto result = nubilo::test::RunBounded(options, dir / "output.txt");
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, 0) << output;
    EXPECT_EQ(CountLinesWith(output, "Nubilo_Config.txt"), 1) << output;
    EXPECT_NE(output.find("Path too long for Nubilo_Config.txt\n"), std::string::npos) << output;
    EXPECT_EQ(ButtonRed(dir), 0) << "the defaults stay";
}

// The paths are 260, 300 and 306 bytes long. In the first two, the folder and the 17 bytes of
// Nubilo_Config.txt would make only 217 and 117, yet the message is still expected: the
// executable's own path is what is too long.
INSTANTIATE_TEST_SUITE_P(Paths, LongExecutablePath,
                         ::testing::Values(LongPathCase{"exactly_260_bytes", 200, 60},
                                           LongPathCase{"long_file_name_short_folder", 100, 200},
                                           LongPathCase{"deep_folder", 300, 6}),
                         [](const auto& info) { return std::string(info.param.label); });

enum class ExeChange { Deleted, Replaced };

void PrintTo(ExeChange change, std::ostream* os) { *os << (change == ExeChange::Deleted ? "deleted" : "replaced"); }

class ExecutableChanged : public ::testing::TestWithParam<ExeChange> {};

// By the time the report is written, the executable's path leads to nothing or to a shell script
// without a version, so the expected version cannot come from reading that path again.
TEST_P(ExecutableChanged, VersionIsStillTheProgramsOwn)
{
    ScratchDir dir;
    ScratchDir runtime;
    ProgramOptions options{dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    std::filesystem::create_directories(dir / "bin");
    options.executable = nubilo::test::InstallExecutable(dir / "bin");
    // Far longer than the test lasts, so the run ends by the signal, after the file has changed.
    dir.Write("input.txt", "wait 100000000\nclose\n");
    const pid_t pid = nubilo::test::StartProgram(options, dir / "output.txt");
    // The socket shows that the program is up; removing its file sooner could make the start
    // itself fail.
    ASSERT_TRUE(nubilo::test::WaitForPath(runtime / nubilo::test::kInstanceSocket)) << dir.Read("output.txt");
    // Removed first in both cases: Linux refuses to write into a file that is being executed,
    // while a removed one lives on for its process and frees the name.
    std::filesystem::remove(options.executable);
    if (GetParam() == ExeChange::Replaced) WriteFile(options.executable, "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const auto result = nubilo::test::WaitBounded(pid);
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    // SIGTERM has to end the run in an orderly way, with exit code 0 and the report written.
    EXPECT_EQ(result.exitCode, 0) << output;
    EXPECT_NE(dir.Read("RunInfo.txt").find("Version    : 1, 0, 0, 2\r\n"), std::string::npos) << dir.Read("RunInfo.txt");
    EXPECT_NE(output.find("[Nubilo ver 1, 0, 0, 2]"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Changes, ExecutableChanged, ::testing::Values(ExeChange::Deleted, ExeChange::Replaced),
                         [](const auto& info) { return std::string(info.param == ExeChange::Deleted ? "deleted" : "replaced"); });

}  // namespace
