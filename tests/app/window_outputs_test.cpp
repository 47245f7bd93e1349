// The window device's own outputs under a virtual X server: the input record is an output like
// the others (refused on a FIFO, a device, another user's link or the script it plays; whole
// lines on a full disk; a scripted run's own lines in it, so it replays to the same frame); F12
// takes the next name nothing has; a close signal ends the run without waiting on its about box.
#include "program_run.h"
#include "tests/support/file_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include "device/compact_script.h"
#include "device/input_script.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::ReadFile;
using nubilo::test::ScratchDir;
using nubilo::test::ShellQuoted;
using nubilo::test::WriteFile;

// The tests here start the built program in a window through window_outputs.sh and judge the run
// by what it leaves in a scratch directory: its status, its printed lines, its record and its
// captures. Each test first lays out its input files, then passes a mode and NAME=value settings
// to RunWindow, which hands back the program's status as text and returns whether there was a
// display at all. Going through RUN_WINDOW turns a host without a display into a skip. The
// full-disk test calls RunWindow itself, because it has a mount to undo before it may leave.
constexpr int kNoVirtualDisplay = 77;

// The status window_outputs.sh wrote ("0", "2", "signal 15", ...), or kNoVirtualDisplay.
int RunWindow(const char* mode, const ScratchDir& dir, const std::vector<std::string>& settings, std::string& status)
{
    // The script gets the mode, the executable and the scratch directory in this order, then the
    // settings. The mode goes in unquoted, so it must be a single plain shell word; the paths and
    // settings are quoted and may hold spaces.
    std::string command = std::string("bash ") + ShellQuoted(std::string(NUBILO_APP_TEST_DIR) + "/window_outputs.sh") +
                          " " + mode + " " + ShellQuoted(NUBILO_EXECUTABLE) + " " + ShellQuoted(dir.Path().string());
    for (const std::string& s : settings) command += " " + ShellQuoted(s);
    const int result = std::system(command.c_str());
    // std::system returns a wait status, so the exit code has to be taken out of it first. Only 77
    // is told apart here; after any other result the caller has the text of status.txt to go by.
    if (WIFEXITED(result) && WEXITSTATUS(result) == kNoVirtualDisplay) return kNoVirtualDisplay;
    // Trailing newlines are dropped below so that the tests can compare the status with plain text
    // such as "2".
    status = dir.Read("status.txt");
    while (!status.empty() && status.back() == '\n') status.pop_back();
    return 0;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, and that
// has to be the test body. The preprocessor splits arguments at commas inside braces, so a
// settings list with a comma in it must be wrapped in parentheses, as the callers do.
#define RUN_WINDOW(mode, dir, settings, status)                                                       \
    do {                                                                                               \
        if (RunWindow(mode, dir, settings, status) == kNoVirtualDisplay) GTEST_SKIP() << "no virtual X server here"; \
    } while (false)

// What NUBILO_RECORD leads to when the program starts; the switch in the test below sets each one
// up.
enum class RecordAt { Fifo, Device, OthersLink, TheScript, LinkToTheScript };

struct RefusedCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold just
    // letters, digits and underscores.
    const char* label;
    RecordAt at;
    const char* reason;  // the end of the one line that refuses it
};

// GoogleTest finds this by argument lookup and prints the label where it would otherwise print the
// raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class RecordRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RecordRefused, OneLineExitTwoAndNothingTouched)
{
    const RefusedCase& c = GetParam();
    // Only this case has to act as a second user; the others run under any account.
    if (c.at == RecordAt::OthersLink && geteuid() != 0) GTEST_SKIP() << "needs root, to plant a link as the user nobody";
    ScratchDir dir;
    const std::string script = "wait 3\nclose\n";
    dir.Write("input.txt", script);
    dir.Write("private.txt", "kept");
    std::string record = (dir / "record.txt").string();
    switch (c.at) {
    // The test opens no reader, so an ordinary open for writing would block here instead of
    // failing.
    case RecordAt::Fifo: ASSERT_EQ(mkfifo(record.c_str(), 0600), 0); break;
    case RecordAt::Device: record = "/dev/null"; break;
    case RecordAt::OthersLink: {
        const auto shared = dir / "shared";
        std::filesystem::create_directory(shared);
        // Search permission alone lets nobody pass through the scratch directory to the shared
        // one, which is made writable by everyone and sticky, as /tmp is.
        ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        record = (shared / "record.txt").string();
        // Made as nobody, so the link's owner differs from the root user who runs the test. It
        // points at private.txt, whose text shows afterwards whether anything was written through
        // it.
        ASSERT_TRUE(nubilo::test::RunAsNobody("ln -s " + ShellQuoted((dir / "private.txt").string()) + " " +
                                              ShellQuoted(record)));
        break;
    }
    case RecordAt::TheScript: record = (dir / "input.txt").string(); break;
    // The two settings hold different paths here, so comparing names would not show that they lead
    // to one file.
    case RecordAt::LinkToTheScript: std::filesystem::create_symlink(dir / "input.txt", record); break;
    }
    std::string status;
    RUN_WINDOW("run", dir, (std::vector<std::string>{"NUBILO_INPUT=" + (dir / "input.txt").string(), "NUBILO_RECORD=" + record}),
               status);
    const std::string output = dir.Read("output.txt");
    EXPECT_EQ(status, "2") << output;
    EXPECT_EQ(CountLinesWith(output, "nubilo: NUBILO_RECORD=" + record + ": "), 1) << output;
    EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    // Opening the record with truncation before noticing that it is the script would leave this
    // file empty.
    EXPECT_EQ(dir.Read("input.txt"), script) << "the script is kept";
    EXPECT_EQ(dir.Read("private.txt"), "kept");
    EXPECT_FALSE(dir.Exists("RunInfo.txt")) << "the start stops";
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordRefused,
    ::testing::Values(RefusedCase{"fifo", RecordAt::Fifo, "cannot create the file: not a regular file"},
                      RefusedCase{"device", RecordAt::Device, "cannot create the file: not a regular file"},
                      RefusedCase{"others_link", RecordAt::OthersLink,
                                  "cannot create the file: a link that belongs to another user; not followed"},
                      RefusedCase{"the_script", RecordAt::TheScript, "is the file NUBILO_INPUT plays"},
                      RefusedCase{"link_to_the_script", RecordAt::LinkToTheScript, "is the file NUBILO_INPUT plays"}),
    [](const auto& info) { return std::string(info.param.label); });

// Reads the text with the device's own script parser, so a record passes only if it could be
// played again. On failure why gets the line number and the message; on success it is left as it
// was.
bool ParsesWhole(const std::string& text, std::string& why)
{
    nubilo::device::CompactScript script;
    nubilo::device::ScriptParseError error;
    if (!nubilo::device::ParseInputScript(text, script, error)) {
        why = "line " + std::to_string(error.line) + ": " + error.message;
        return false;
    }
    return true;
}

TEST(Record, AFullDiskLeavesWholeLinesThatStillPlay)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small tmpfs";
    ScratchDir dir;
    const auto disk = dir / "disk";
    std::filesystem::create_directory(disk);
    // Root may still be refused a mount, in a container for example, so a failure here skips the
    // test.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
    // Far more input than one page of the disk takes.
    std::string script = "wait 2\ndown 10 10\n";
    // The shortest of these lines, "move 10 20", takes 11 bytes with its newline, so 600 of them
    // come to at least 6600 bytes against the 4096 of the disk. The remainders keep x within 10 to
    // 209 and y within 20 to 269, inside the 240x320 display.
    for (int i = 0; i < 600; ++i) script += "move " + std::to_string(10 + i % 200) + " " + std::to_string(20 + i % 250) + "\n";
    script += "up 10 10\nwait 2\nclose\n";
    dir.Write("input.txt", script);
    const std::string record = (disk / "record.txt").string();
    std::string status;
    // Called without RUN_WINDOW, whose skip would leave the test with the disk still mounted.
    const int ran = RunWindow("run", dir, {"NUBILO_INPUT=" + (dir / "input.txt").string(), "NUBILO_RECORD=" + record}, status);
    // Read before the unmount, since the contents of a tmpfs go with it.
    const std::string text = ReadFile(record);
    // A lazy unmount detaches the directory even if something still holds it busy.
    umount2(disk.c_str(), MNT_DETACH);
    if (ran == kNoVirtualDisplay) GTEST_SKIP() << "no virtual X server here";
    const std::string output = dir.Read("output.txt");
    EXPECT_EQ(status, "3") << "the record asked for is not all there\n" << output;
    EXPECT_EQ(CountLinesWith(output, "nubilo: NUBILO_RECORD=" + record + ": cannot write: No space left on device; recording stops here"), 1)
        << output;
    // Stops the test here, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "no half line";
    EXPECT_GT(CountLinesWith(text, "move "), 10);
    std::string why;
    EXPECT_TRUE(ParsesWhole(text, why)) << why;
    EXPECT_TRUE(dir.Exists("RunInfo.txt")) << "the run went on";
}

TEST(Record, AScriptedWindowRunRecordsTheScriptAndReplaysToTheSameFrame)
{
    ScratchDir dir;
    dir.Write("input.txt",
              "wait 20\ndown 60 80\nwait 5\nmove 120 160\nwait 5\nmove 180 240\nwait 3\nup 180 240\n"
              "wait 4\nkey ctrl+a\nactivate 0\nwait 2\nactivate 1\nwait 10\nclose\n");
    std::string status;
    RUN_WINDOW("run", dir,
               (std::vector<std::string>{"NUBILO_INPUT=" + (dir / "input.txt").string(), "NUBILO_RECORD=" + (dir / "record.txt").string(),
                                         "NUBILO_SCREENSHOT=" + (dir / "window.png").string(), "NUBILO_CLOCK=virtual"}),
               status);
    ASSERT_EQ(status, "0") << dir.Read("output.txt");
    const std::string record = dir.Read("record.txt");
    // Exactly one of each: a line that is missing fails, and so does one recorded twice.
    for (const char* line : {"down 60 80", "move 120 160", "move 180 240", "up 180 240", "key ctrl+a", "activate 0", "close"})
        EXPECT_EQ(CountLinesWith(record, line), 1) << line << "\n" << record;

    // A working directory of its own keeps the files of the replay apart from those of the window
    // run.
    const auto replay = dir / "replay";
    std::filesystem::create_directory(replay);
    const auto result = nubilo::test::RunProgram(
        {replay, {}, {{"NUBILO_INPUT", (dir / "record.txt").string()}, {"NUBILO_SCREENSHOT", (dir / "replay.png").string()}}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    nubilo::test::RgbImage window;
    nubilo::test::RgbImage replayed;
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "window.png").string(), window)) << dir.Read("output.txt");
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "replay.png").string(), replayed)) << result.output;
    // Compared as a bool, so a failure prints the record and not two whole pixel buffers.
    EXPECT_TRUE(window.rgb == replayed.rgb) << "the replay ends on another frame\n" << record;
}

TEST(F12, CapturesTakeTheNextNameNothingHasADanglingLinkIncluded)
{
    ScratchDir dir;
    // The target's folder does not exist, so a check that follows links would report the name as
    // free although the link occupies it.
    std::filesystem::create_symlink(dir / "gone" / "x.tga", dir / "Nubilo_0000.tga");
    std::string status;
    RUN_WINDOW("f12", dir, {}, status);
    const std::string output = dir.Read("output.txt");
    EXPECT_EQ(status, "0") << output;
    EXPECT_EQ(CountLinesWith(output, "Screen capture saved to Nubilo_0001.tga"), 1) << output;
    EXPECT_EQ(CountLinesWith(output, "Screen capture saved to Nubilo_0002.tga"), 1) << output;
    // An 18-byte header and 240 x 320 pixels of 3 bytes, 230418 bytes in all.
    EXPECT_EQ(std::filesystem::file_size(dir / "Nubilo_0001.tga"), 18u + 240u * 320u * 3u);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Nubilo_0000.tga")) << "left as it was";
    EXPECT_FALSE(std::filesystem::exists(dir / "gone")) << "nothing written through it";
    // Beside each TGA a PNG of the same frame under the same number.
    for (const char* name : {"Nubilo_0001", "Nubilo_0002"}) {
        nubilo::test::RgbImage png;
        ASSERT_TRUE(nubilo::test::ReadPng((dir / (std::string(name) + ".png")).string(), png)) << name << "\n" << output;
        EXPECT_EQ(png.width, 240) << name;
        EXPECT_EQ(png.height, 320) << name;
        const std::string tga = dir.Read(std::string(name) + ".tga");
        // The loop below indexes the file up to its last byte, so a wrong size has to end the test
        // first.
        ASSERT_EQ(tga.size(), 18u + 240u * 320u * 3u) << name;
        bool same = true;  // the TGA's rows go bottom first, blue green red
        // For the red of the top left pixel (x, y and c all 0) this compares byte 18 + 319 * 240 *
        // 3 + 2 = 229700 of the TGA with byte 0 of the PNG's pixels. The loops stop at the first
        // difference.
        for (int y = 0; y < 320 && same; ++y)
            for (int x = 0; x < 240 && same; ++x)
                for (int c = 0; c < 3; ++c)
                    same = same && static_cast<unsigned char>(tga[18 + ((319 - y) * 240 + x) * 3 + (2 - c)]) ==
                                       png.rgb[(static_cast<std::size_t>(y) * 240 + x) * 3 + c];
        EXPECT_TRUE(same) << name << ": the PNG is another frame than the TGA";
    }
    std::string title = dir.Read("title_before.txt");
    ASSERT_FALSE(title.empty());
    // Takes off the final newline, so that the note can be appended to the title itself.
    title.pop_back();
    EXPECT_EQ(dir.Read("title.txt"), title + " - saved Nubilo_0001.tga and Nubilo_0001.png\n");
    EXPECT_EQ(dir.Read("title_after.txt"), title + "\n") << "the note goes after a few seconds";
}

struct SignalCase {
    const char* label;
    const char* mode;
    const char* status;  // or either of two, "A|B": the run may have ended before a second signal came
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.label; }

class CloseSignalAndAboutBox : public ::testing::TestWithParam<SignalCase> {};

TEST_P(CloseSignalAndAboutBox, EndsWithoutWaitingAndLeavesNoDialog)
{
    const SignalCase& c = GetParam();
    ScratchDir dir;
    // The first mode needs a run that is still going when the signal comes, hence a wait far too
    // long to finish; the others close by themselves after a short wait and so come to the about
    // box.
    dir.Write("input.txt", std::string(c.mode) == "term-running" ? "wait 100000000\n" : "wait 5\nclose\n");
    std::string status;
    RUN_WINDOW(c.mode, dir, (std::vector<std::string>{"NUBILO_INPUT=" + (dir / "input.txt").string(), "NUBILO_CLOCK=virtual"}),
               status);
    const std::string output = dir.Read("output.txt");
    const std::string expected = c.status;
    // For "0|signal 15" the bar is at index 1, which gives the two accepted texts "0" and "signal
    // 15".
    const auto bar = expected.find('|');
    if (bar == std::string::npos)
        EXPECT_EQ(status, expected) << output;
    else
        EXPECT_TRUE(status == expected.substr(0, bar) || status == expected.substr(bar + 1)) << status << "\n" << output;
    EXPECT_EQ(dir.Read("dialogs.txt"), "") << "an about box is still up\n" << output;
    // The report must be there with its frame count however the run was ended, also when a second
    // signal cut it short.
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : "), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CloseSignalAndAboutBox,
    ::testing::Values(SignalCase{"during_the_run", "term-running", "0"}, SignalCase{"at_the_about_box", "term", "0"},
                      SignalCase{"twice_at_the_about_box", "term2", "0|signal 15"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
