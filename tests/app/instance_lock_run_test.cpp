// The single-instance lock in hostile surroundings: a runtime folder others may write to, a lock
// file of another user, something else at the lock's path, and a first instance that does not
// answer. None of them may stop a start, hang it, or let another user decide for us.
#include "bounded_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::kInstanceLock;
using nubilo::test::ProgramOptions;
using nubilo::test::ScratchDir;

enum class AtLockPath { HeldFile, Fifo, Symlink };

struct LockCase {
    const char* label;
    mode_t folderMode;
    AtLockPath what;
    bool otherUsersFile;  // the held file belongs to nobody (made so as root)
    const char* reason;   // in the one line that says the check is off
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.label; }

class HostileLock : public ::testing::TestWithParam<LockCase> {};

TEST_P(HostileLock, RunsWithoutTheCheckAndSaysSo)
{
    const LockCase& c = GetParam();
    if (c.otherUsersFile && geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
    ScratchDir dir;
    ScratchDir runtime;
    const auto lock = runtime / kInstanceLock;
    int held = -1;
    switch (c.what) {
    case AtLockPath::HeldFile:
    case AtLockPath::Symlink: {
        const auto file = c.what == AtLockPath::Symlink ? runtime / "elsewhere.lock" : lock;
        held = open(file.c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        if (c.otherUsersFile) {
            ASSERT_EQ(fchown(held, nubilo::test::kNobody, nubilo::test::kNobody), 0);
        }
        if (c.what == AtLockPath::Symlink) std::filesystem::create_symlink(file, lock);
        break;
    }
    case AtLockPath::Fifo: ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); break;
    }
    ASSERT_EQ(chmod(runtime.Path().c_str(), c.folderMode), 0);

    dir.Write("input.txt", "wait 3\nclose\n");
    const ProgramOptions options{dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    const auto result = nubilo::test::RunBounded(options, dir / "output.txt");
    const std::string output = dir.Read("output.txt");
    if (held >= 0) close(held);
    ASSERT_FALSE(result.timedOut) << output;
    EXPECT_EQ(result.exitCode, 0) << output;
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 3\r\n"), std::string::npos) << "it ran\n" << output;
    EXPECT_EQ(CountLinesWith(output, "no single-instance check"), 1) << output;
    EXPECT_EQ(CountLinesWith(output, c.reason), 1) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileLock,
    ::testing::Values(
        LockCase{"world_writable_folder", 0777, AtLockPath::HeldFile, true, "is open to other users (mode 777"},
        LockCase{"sticky_world_writable_folder", 01777, AtLockPath::HeldFile, true, "is open to other users"},
        LockCase{"world_writable_folder_own_file", 0777, AtLockPath::HeldFile, false, "is open to other users"},
        LockCase{"lock_file_of_another_user", 0700, AtLockPath::HeldFile, true, "belongs to another user"},
        LockCase{"fifo_at_lock_path", 0700, AtLockPath::Fifo, false, "is not a regular file"},
        LockCase{"symlink_at_lock_path", 0700, AtLockPath::Symlink, false, kInstanceLock}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HostileLock, StartsWhileTheFirstCannotAnswerNeverHang)
{
    ScratchDir runtime;
    ScratchDir first;
    first.Write("input.txt", "wait 100000000\nclose\n");
    const pid_t holder = nubilo::test::StartProgram(
        {first.Path(), runtime.Path(), {{"NUBILO_INPUT", (first / "input.txt").string()}}}, first / "output.txt");
    ASSERT_TRUE(nubilo::test::WaitForPath(runtime / nubilo::test::kInstanceSocket)) << first.Read("output.txt");
    // Stopped, it holds its lock and socket but takes no request: its queue fills.
    ASSERT_EQ(kill(holder, SIGSTOP), 0);

    constexpr int kStarts = 12;
    ScratchDir dirs[kStarts];
    pid_t pids[kStarts];
    for (int i = 0; i < kStarts; ++i)
        pids[i] = nubilo::test::StartProgram({dirs[i].Path(), runtime.Path(), {}}, dirs[i] / "output.txt");
    for (int i = 0; i < kStarts; ++i) {
        const auto result = nubilo::test::WaitBounded(pids[i], std::chrono::seconds(20));
        EXPECT_FALSE(result.timedOut) << "start " << i << " hung";
        EXPECT_EQ(result.exitCode, 0) << dirs[i].Read("output.txt");
        EXPECT_FALSE(dirs[i].Exists("RunInfo.txt")) << "start " << i << " ran as a second instance";
    }

    kill(holder, SIGCONT);
    kill(holder, SIGTERM);
    const auto result = nubilo::test::WaitBounded(holder);
    EXPECT_EQ(result.exitCode, 0) << first.Read("output.txt");
    EXPECT_TRUE(first.Exists("RunInfo.txt"));
}

}  // namespace
