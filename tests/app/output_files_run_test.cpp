// Files the program writes, where writing goes wrong: a full disk, a folder that is missing, and
// a FIFO, socket or device where the file should go. An output is written whole or not at all,
// a file that was there is never half-overwritten, nothing blocks, and a screenshot or capture
// that was asked for and is missing makes the exit code 3.
#include "bounded_run.h"
#include "tests/support/file_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::ListFolder;
using nubilo::test::ProgramOptions;
using nubilo::test::ReadFile;
using nubilo::test::ScratchDir;
using nubilo::test::WriteFile;

// Only for outputs that were asked for; where nothing but RunInfo.txt fails, the tests expect 0.
constexpr int kMissingOutput = 3;

// A 200 KiB tmpfs: too small for a 240x320 capture (230,418 bytes).
class SmallDisk {
public:
    // Does not throw when the mount is refused, as it is without root; the caller must ask
    // Mounted() and can pass Error() on as the reason to skip.
    explicit SmallDisk(const std::filesystem::path& at) : mPath(at)
    {
        std::filesystem::create_directory(at);
        // The capture needs 240 * 320 * 3 = 230,400 bytes plus an 18-byte header, while 200k gives
        // 204,800. The folder has to exist first, as the mount point.
        mMounted = mount("tmpfs", at.c_str(), "tmpfs", 0, "size=200k,mode=0700") == 0;
        // errno is read straight after the mount, before another call can change it.
        mError = mMounted ? "" : std::strerror(errno);
    }
    ~SmallDisk()
    {
        // Only a mount made here is undone. MNT_DETACH takes it out of the tree at once, even if
        // something still has a file open on it.
        if (mMounted) umount2(mPath.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mMounted; }
    const std::string& Error() const { return mError; }

private:
    std::filesystem::path mPath;
    bool mMounted = false;
    std::string mError;
};

// Two runs on the same small disk: in the first only the capture is too big, in the second nothing
// more fits at all.
TEST(FullDisk, FailedOutputsLeaveNothingBehindAndOldFilesWhole)
{
    ScratchDir dir;
    const auto disk = dir / "disk";
    // Declared after dir, so it is destroyed first and the disk is unmounted before the scratch
    // folder goes.
    SmallDisk mounted(disk);
    if (!mounted.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << mounted.Error();

    WriteFile(disk / "b.tga", "an older capture");
    // The script and the output log lie in dir, outside the small disk, so the full disk cannot
    // cut them short.
    dir.Write("input.txt", "wait 5\ncapture b.tga\nscreenshot a.png\nclose\n");
    ProgramOptions options{disk, dir.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    const auto result = nubilo::test::RunBounded(options, dir / "output.txt");
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, kMissingOutput) << output;
    EXPECT_EQ(CountLinesWith(output, "Screen capture not saved to b.tga"), 1) << output;
    EXPECT_NE(output.find("No space left on device"), std::string::npos) << output;
    // The old content must survive a write that failed midway, so the new data may not go straight
    // into this file.
    EXPECT_EQ(ReadFile(disk / "b.tga"), "an older capture");
    // The failed capture's space came back, so the rest fits and is whole.
    nubilo::test::RgbImage shot;
    EXPECT_TRUE(nubilo::test::ReadPng((disk / "a.png").string(), shot));
    const std::string report = ReadFile(disk / "RunInfo.txt");
    // The report's first 14 and last 15 characters are both in place, so it was not cut off.
    EXPECT_EQ(report.substr(0, 14), "== Run info ==");
    EXPECT_EQ(report.substr(report.size() - 15), "Raw flags  : a0");
    EXPECT_EQ(ListFolder(disk), "RunInfo.txt a.png b.tga") << "no temporary file left";

    // Now not even the report fits: the old one stays as it was.
    WriteFile(disk / "RunInfo.txt", "an older report");
    {
        // Flushing after each block makes a failed write show at once, and the loop ends at the
        // first block that does not fit. The inner scope closes the file before the program
        // starts.
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    // No screenshot or capture this time, so the report is the only output that can fail.
    dir.Write("input.txt", "wait 2\nclose\n");
    const auto full = nubilo::test::RunBounded(options, dir / "output.txt");
    const std::string fullOutput = dir.Read("output.txt");
    ASSERT_FALSE(full.timedOut) << fullOutput;
    EXPECT_EQ(full.exitCode, 0) << "the report was not asked for\n" << fullOutput;
    EXPECT_EQ(CountLinesWith(fullOutput, "Could not write RunInfo.txt: No space left on device"), 1) << fullOutput;
    EXPECT_EQ(ReadFile(disk / "RunInfo.txt"), "an older report");
    EXPECT_EQ(ListFolder(disk), "RunInfo.txt a.png b.tga filler");
}

// The folder named missing is never made, so the final screenshot fails after a run that went
// well. The user must still get the report and the about box, with the error after them.
TEST(MissingOutput, ScreenshotAtTheEndThatCannotBeWrittenExitsThreeAfterReportAndAboutBox)
{
    ScratchDir dir;
    dir.Write("input.txt", "wait 3\nclose\n");
    const auto result = nubilo::test::RunBounded(
        {dir.Path(), {}, {{"NUBILO_INPUT", (dir / "input.txt").string()}, {"NUBILO_SCREENSHOT", "missing/end.png"}}},
        dir / "output.txt");
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, kMissingOutput) << output;
    EXPECT_TRUE(dir.Exists("RunInfo.txt"));
    const auto about = output.find("Nubilo ver");
    const auto failure = output.find("nubilo: NUBILO_SCREENSHOT: cannot write missing/end.png: No such file or directory");
    // Both texts must be found before their places are compared: npos is the largest value, so a
    // missing error line would pass as coming later.
    ASSERT_NE(about, std::string::npos) << output;
    ASSERT_NE(failure, std::string::npos) << output;
    EXPECT_LT(about, failure) << output;
}

enum class Special { Fifo, Socket, Device };

struct SpecialCase {
    const char* label;
    Special kind;
    // Relative to the run's folder, and the same name the script line uses.
    const char* name;    // the output's path
    // Empty for the report, which is written without a script line.
    const char* script;  // asks for it, if it is not the report
    int exitCode;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.label; }

class SpecialFileOutput : public ::testing::TestWithParam<SpecialCase> {};

// Puts something other than a regular file at the output's path and expects the program to refuse
// it promptly, say so once and leave it there.
TEST_P(SpecialFileOutput, RefusedAtOnceWithOneLine)
{
    const SpecialCase& c = GetParam();
    ScratchDir dir;
    ScratchDir runtime;
    const auto target = dir / c.name;
    // Stays -1 unless the case makes a socket, so the close after the run is skipped for the
    // others.
    int listener = -1;
    switch (c.kind) {
    // Opening a FIFO for writing normally blocks until a reader comes, and none does here; the
    // bounded run turns such a hang into a failure.
    case Special::Fifo: ASSERT_EQ(mkfifo(target.c_str(), 0600), 0); break;
    case Special::Socket: {
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, to leave room for the terminating zero that strcpy adds.
        ASSERT_LT(target.string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, target.c_str());
        // Binding is enough to create the socket file; nothing listens on it.
        ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        break;
    }
    // Writes to /dev/null succeed and vanish, so without a check of the file type the output would
    // be lost with no error.
    case Special::Device: std::filesystem::create_symlink("/dev/null", target); break;
    }
    dir.Write("input.txt", std::string("wait 3\n") + c.script + "close\n");
    const auto result = nubilo::test::RunBounded(
        {dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}}, dir / "output.txt");
    if (listener >= 0) close(listener);
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, c.exitCode) << output;
    EXPECT_EQ(CountLinesWith(output, std::string(c.name) + ": not a regular file"), 1) << output;
    // Together with the check above, this means the only such line is the one that names the
    // output.
    EXPECT_EQ(CountLinesWith(output, "not a regular file"), 1) << output;
    struct stat info{};
    // stat follows the link, so the device case sees /dev/null itself; a link replaced by a
    // regular file would fail the next check.
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_TRUE(c.kind == Special::Fifo ? S_ISFIFO(info.st_mode) : c.kind == Special::Socket ? S_ISSOCK(info.st_mode) : S_ISCHR(info.st_mode))
        << "left as it was";
}

// Each of the three outputs meets each of the three kinds of file. Only the report's cases expect
// exit code 0.
INSTANTIATE_TEST_SUITE_P(
    Outputs, SpecialFileOutput,
    ::testing::Values(SpecialCase{"capture_fifo", Special::Fifo, "p.tga", "capture p.tga\n", kMissingOutput},
                      SpecialCase{"capture_socket", Special::Socket, "p.tga", "capture p.tga\n", kMissingOutput},
                      SpecialCase{"capture_device", Special::Device, "p.tga", "capture p.tga\n", kMissingOutput},
                      SpecialCase{"screenshot_fifo", Special::Fifo, "p.png", "screenshot p.png\n", kMissingOutput},
                      SpecialCase{"screenshot_socket", Special::Socket, "p.png", "screenshot p.png\n", kMissingOutput},
                      SpecialCase{"screenshot_device", Special::Device, "p.png", "screenshot p.png\n", kMissingOutput},
                      SpecialCase{"report_fifo", Special::Fifo, "RunInfo.txt", "", 0},
                      SpecialCase{"report_socket", Special::Socket, "RunInfo.txt", "", 0},
                      SpecialCase{"report_device", Special::Device, "RunInfo.txt", "", 0}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
