// Outputs written into folders other users can write to: another user's link at an output's
// name is refused and left alone, whatever it points at; the user's own link is followed; a
// replaced file keeps its permissions only from the same user and never set-ID bits; names up
// to the longest a folder takes are written; a state folder on another user's way is refused.
// Run as root, with the user nobody as the other user; skipped otherwise.
#include "bounded_run.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::kNobody;
using nubilo::test::ProgramOptions;
using nubilo::test::ReadFile;
using nubilo::test::RunAsNobody;
using nubilo::test::ScratchDir;
using nubilo::test::ShellQuoted;
using nubilo::test::WriteFile;

constexpr const char* kRefused = "a link that belongs to another user; not followed";

enum class Folder { Sticky, GroupShared };

// A folder in dir that nobody may write to, as /tmp (1777) or a group's folder (2775, group
// nogroup); dir itself opened for passing through.
std::filesystem::path SharedFolder(const ScratchDir& dir, Folder kind)
{
    const auto shared = dir / "shared";
    std::filesystem::create_directory(shared);
    EXPECT_EQ(chmod(dir.Path().c_str(), 0711), 0);
    if (kind == Folder::Sticky) {
        EXPECT_EQ(chmod(shared.c_str(), 01777), 0);
    } else {
        EXPECT_EQ(chown(shared.c_str(), 0, kNobody), 0);
        EXPECT_EQ(chmod(shared.c_str(), 02775), 0);
    }
    return shared;
}

struct LinkCase {
    const char* label;
    Folder folder;
    bool othersLink;          // planted by nobody; else the running user's own
    const char* name;         // the output's name, where the link is
    const char* screenshot;   // NUBILO_SCREENSHOT, or empty
    const char* scriptLine;   // a line asking for the output, or empty
    int exitCode;             // 3: an output that was asked for is missing
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

class LinkAtOutput : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkAtOutput, AnotherUsersLinkIsRefusedAndTheUsersOwnFollowed)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant links as the user nobody";
    const LinkCase& c = GetParam();
    ScratchDir dir;
    ScratchDir runtime;
    const auto shared = SharedFolder(dir, c.folder);
    // What the link points at: a private file of the user who runs, as ~/.profile would be.
    const auto victim = dir / "private.txt";
    WriteFile(victim, "kept");
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    const auto link = shared / c.name;
    if (c.othersLink) {
        ASSERT_TRUE(RunAsNobody("ln -s " + ShellQuoted(victim.string()) + " " + ShellQuoted(link.string())));
    } else {
        std::filesystem::create_symlink(victim, link);
    }

    dir.Write("input.txt", std::string("wait 3\n") + c.scriptLine + "close\n");
    ProgramOptions options{shared, runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    if (c.screenshot[0] != 0) options.environment["NUBILO_SCREENSHOT"] = c.screenshot;
    const auto result = nubilo::test::RunBounded(options, dir / "output.txt");
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, c.exitCode) << output;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link is left as it is";
    struct stat info{};
    ASSERT_EQ(stat(victim.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    if (c.othersLink) {
        EXPECT_EQ(ReadFile(victim), "kept") << output;
        EXPECT_EQ(CountLinesWith(output, std::string(c.name) + ": " + kRefused), 1) << output;
    } else {
        EXPECT_NE(ReadFile(victim), "kept") << "the user's own link is written through\n" << output;
        EXPECT_EQ(CountLinesWith(output, kRefused), 0) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LinkAtOutput,
    ::testing::Values(LinkCase{"report_sticky", Folder::Sticky, true, "RunInfo.txt", "", "", 0},
                      LinkCase{"report_group", Folder::GroupShared, true, "RunInfo.txt", "", "", 0},
                      LinkCase{"screenshot_at_end_sticky", Folder::Sticky, true, "end.png", "end.png", "", 3},
                      LinkCase{"screenshot_line_group", Folder::GroupShared, true, "s.png", "", "screenshot s.png\n", 3},
                      LinkCase{"capture_line_sticky", Folder::Sticky, true, "c.tga", "", "capture c.tga\n", 3},
                      LinkCase{"own_link_report", Folder::Sticky, false, "RunInfo.txt", "", "", 0},
                      LinkCase{"own_link_capture", Folder::GroupShared, false, "c.tga", "", "capture c.tga\n", 0}),
    [](const auto& info) { return std::string(info.param.label); });

struct ModeCase {
    const char* label;
    bool othersFile;     // the file there belongs to nobody
    mode_t oldMode;
    const char* name;
    const char* screenshot;  // NUBILO_SCREENSHOT, or empty
    mode_t newMode;          // with the run's umask of 022
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.label; }

class ReplacedFileMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ReplacedFileMode, KeepsAtMostTheSameUsersPermissionBits)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to own files as the user nobody";
    const ModeCase& c = GetParam();
    ScratchDir dir;
    ScratchDir runtime;
    const auto shared = SharedFolder(dir, Folder::Sticky);
    const auto old = shared / c.name;
    if (c.othersFile) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(c.oldMode));
        ASSERT_TRUE(RunAsNobody("echo old > " + ShellQuoted(old.string()) + " && chmod " + mode + " " +
                                ShellQuoted(old.string())));
    } else {
        WriteFile(old, "old\n");
        ASSERT_EQ(chmod(old.c_str(), c.oldMode), 0);
    }
    struct stat info{};
    ASSERT_EQ(stat(old.c_str(), &info), 0);
    ASSERT_EQ(info.st_mode & 07777, c.oldMode) << "set up as asked";

    dir.Write("input.txt", "wait 3\nclose\n");
    ProgramOptions options{shared, runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    if (c.screenshot[0] != 0) options.environment["NUBILO_SCREENSHOT"] = c.screenshot;
    const auto result = nubilo::test::RunBounded(options, dir / "output.txt");
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, 0) << output;
    ASSERT_EQ(lstat(old.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_NE(ReadFile(old), "old\n") << "replaced\n" << output;
    EXPECT_EQ(info.st_uid, 0u) << "the writer's file";
    EXPECT_EQ(info.st_mode & 07777, c.newMode) << std::oct << (info.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ReplacedFileMode,
    ::testing::Values(ModeCase{"others_set_id_report", true, 06777, "RunInfo.txt", "", 0644},
                      ModeCase{"others_private_report", true, 0600, "RunInfo.txt", "", 0644},
                      ModeCase{"own_set_id_report", false, 06755, "RunInfo.txt", "", 0755},
                      ModeCase{"own_private_report", false, 0600, "RunInfo.txt", "", 0600},
                      ModeCase{"others_set_id_screenshot", true, 06777, "end.png", "end.png", 0644},
                      ModeCase{"own_set_id_screenshot", false, 04750, "end.png", "end.png", 0750}),
    [](const auto& info) { return std::string(info.param.label); });

struct LongNameCase {
    const char* label;
    bool capture;        // a capture line; else a screenshot line
    std::size_t length;  // of the whole name, suffix included
};

void PrintTo(const LongNameCase& c, std::ostream* os) { *os << c.label; }

class LongOutputName : public ::testing::TestWithParam<LongNameCase> {};

TEST_P(LongOutputName, AnyNameTheFolderTakesIsWritten)
{
    const LongNameCase& c = GetParam();
    ScratchDir dir;
    ScratchDir runtime;
    const std::string suffix = c.capture ? ".tga" : ".png";
    const std::string name = std::string(c.length - suffix.size(), 'n') + suffix;
    dir.Write("input.txt", std::string("wait 3\n") + (c.capture ? "capture " : "screenshot ") + name + "\nclose\n");
    const auto result = nubilo::test::RunBounded(
        {dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}}, dir / "output.txt");
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, 0) << output;
    EXPECT_GT(std::filesystem::file_size(dir / name), 100u) << output;
    EXPECT_EQ(nubilo::test::ListFolder(dir.Path()), "RunInfo.txt input.txt " + name + " output.txt")
        << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Names, LongOutputName,
                         ::testing::Values(LongNameCase{"screenshot_244", false, 244},
                                           LongNameCase{"screenshot_255", false, 255},
                                           LongNameCase{"capture_250", true, 250},
                                           LongNameCase{"capture_255", true, 255}),
                         [](const auto& info) { return std::string(info.param.label); });

// --state-dir pointed into a sticky shared folder where another user laid the way: their link
// to their open folder, or their open folder with an open nubilo/ in it. The run stops with one
// line naming the folder and why, and writes nothing there for them to read.
struct StateTrapCase {
    const char* label;
    const char* plant;      // run as nobody in the shared folder
    const char* stateHome;  // XDG_STATE_HOME, under the shared folder
    const char* reason;
};

void PrintTo(const StateTrapCase& c, std::ostream* os) { *os << c.label; }

class StateFolderTrap : public ::testing::TestWithParam<StateTrapCase> {};

TEST_P(StateFolderTrap, AnotherUsersWayIsRefusedAndNothingWritten)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to lay the way as the user nobody";
    const StateTrapCase& c = GetParam();
    ScratchDir dir;
    ScratchDir runtime;
    const auto shared = SharedFolder(dir, Folder::Sticky);
    ASSERT_TRUE(RunAsNobody("cd " + ShellQuoted(shared.string()) + " && umask 0 && " + c.plant));
    std::filesystem::create_directory(dir / "cwd");
    dir.Write("input.txt", "wait 3\nclose\n");
    ProgramOptions options{dir / "cwd",
                           runtime.Path(),
                           {{"NUBILO_INPUT", (dir / "input.txt").string()},
                            {"XDG_STATE_HOME", (shared / c.stateHome).string()}}};
    options.arguments = {"--state-dir"};
    const auto result = nubilo::test::RunBounded(options, dir / "output.txt");
    const std::string output = dir.Read("output.txt");
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, 2) << output;
    const std::string state = (shared / c.stateHome).string();
    EXPECT_EQ(output, "nubilo: --state-dir: cannot use the state folder " + state + "/nubilo (at " + state + "): " +
                          c.reason + "\n");
    EXPECT_EQ(nubilo::test::ListFolder(shared / "their"), std::string(c.stateHome) == "their" ? "nubilo" : "")
        << "nothing made in their folder";
    if (std::filesystem::exists(shared / "their/nubilo")) {
        EXPECT_TRUE(std::filesystem::is_empty(shared / "their/nubilo")) << "nothing written in theirs";
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "cwd")) << "nor in the current folder";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StateFolderTrap,
    ::testing::Values(StateTrapCase{"their_link_to_their_open_folder", "mkdir their && ln -s their state", "state",
                                    "a link that belongs to another user; not followed"},
                      StateTrapCase{"their_open_folder_with_an_open_nubilo", "mkdir -p their/nubilo", "their",
                                    "a folder that belongs to another user"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
