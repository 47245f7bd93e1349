// One instance per user and class, across processes.
#include "host/single_instance.h"

#include "tests/support/platform_fixture.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace nubilo::test;
using nubilo::host::InstanceDirectory;

// Each test gets a fixture of its own, and a second instance is a forked child, so the check is
// tried between real processes.
class SingleInstance : public PlatformTest {};

// A device that tells a pipe when it is asked to come to the front.
class RaiseReporter final : public nubilo::platform::DeviceBackend {
public:
    explicit RaiseReporter(int fd) : mFd(fd) {}
    void Raise() override
    {
        const char r = 'R';
        // A failed write ends the child with a status of its own. The parent then reads end of
        // file instead of 'R', and its check fails.
        if (write(mFd, &r, 1) != 1) _exit(3);
    }

private:
    int mFd;
};

// Waits for one byte without hanging the suite should the other side never write.
char ReadByte(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // Half a minute at most. A timeout or an error gives 0, which matches neither 'W' nor 'R'. A
    // closed pipe also wakes poll, but read then returns 0 bytes, and the result is 0 again.
    if (poll(&p, 1, 30'000) != 1) return 0;
    char c = 0;
    return read(fd, &c, 1) == 1 ? c : 0;
}

// The other instance: takes the window, says so, then serves its message loop until killed.
[[noreturn]] void RunOtherInstance(int toParent)
{
    // Lives on this frame, which is never left, so the installed pointer stays valid until the
    // process dies.
    RaiseReporter reporter(toParent);
    nubilo::platform::SetDeviceBackend(&reporter);
    RegisterTestClass();
    // _exit, not exit: this is a forked copy of the test runner, and its exit handlers and copied
    // stdio buffers belong to the parent.
    if (CreateTestWindow() == nullptr) _exit(2);
    // Written only once the window exists, so the parent cannot look for it too early.
    const char ready = 'W';
    if (write(toParent, &ready, 1) != 1) _exit(3);
    MSG m{};
    for (;;) {
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        usleep(1000);
    }
}

TEST_F(SingleInstance, FoundAcrossProcessesRaisedOnRequestAndFreedByDeath)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        RunOtherInstance(pipeFds[1]);
    }
    // With the parent's own write end closed, the child's death shows as end of file at once, not
    // after the full timeout.
    close(pipeFds[1]);
    ASSERT_EQ(ReadByte(pipeFds[0]), 'W');

    RegisterTestClass();
    const HWND other = FindWindowW(kClassName, kTitle);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(FindWindowW(u"ANOTHERCLASS", nullptr), nullptr);
    EXPECT_EQ(CreateTestWindow(), nullptr) << "two at once: the lock decides";
    // The low bit is set on the handle, which must still name the other window. The byte read next
    // proves that the request reached the other process, not just that the call returned true.
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(other) | 1)));
    EXPECT_EQ(ReadByte(pipeFds[0]), 'R');

    // Killed, it cannot let go by itself; the kernel drops its lock.
    kill(child, SIGKILL);
    int status = 0;
    // kill only sends the signal. Waiting here makes sure the process is gone before the window is
    // looked for again.
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    EXPECT_EQ(FindWindowW(kClassName, kTitle), nullptr);
    const HWND mine = CreateTestWindow();
    EXPECT_NE(mine, nullptr);
    EXPECT_EQ(FindWindowW(kClassName, kTitle), mine);
    EXPECT_FALSE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(other) | 1)))
        << "nobody to ask any more";
}

TEST_F(SingleInstance, DestroyingTheWindowLetsTheNextStartIn)
{
    RegisterTestClass();
    HWND w = CreateTestWindow();
    ASSERT_NE(w, nullptr);
    DestroyWindow(w);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child inherits the class registration, so it goes straight to the window. A failed
    // expectation in it would not reach the parent, so the exit status carries the result.
    if (child == 0) _exit(CreateTestWindow() != nullptr ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

struct RaiseCounter final : nubilo::platform::DeviceBackend {
    int raised = 0;
    void Raise() override { ++raised; }
};

TEST_F(SingleInstance, RaisingTheOwnWindowGoesToTheDevice)
{
    RaiseCounter device;
    nubilo::platform::SetDeviceBackend(&device);
    RegisterTestClass();
    const HWND w = CreateTestWindow();
    // The window is this process's own, so no pipe is needed: the count must be 1 by the time the
    // call returns.
    EXPECT_TRUE(SetForegroundWindow(w));
    EXPECT_EQ(device.raised, 1);
}

TEST(InstanceFolder, TakesOnlyAFolderOfThisUser)
{
    ScratchDir base;
    const uid_t me = getuid();
    // Need not exist. With an id other than the real one, folders made by this test look foreign,
    // so root is not needed.
    const uid_t someoneElse = me + 4242;
    std::string dir;
    std::string error;

    // The fall-back folder is made private.
    ASSERT_TRUE(InstanceDirectory(nullptr, base.Path().c_str(), me, dir, error)) << error;
    EXPECT_EQ(dir, (base / ("nubilo-" + std::to_string(me))).string());
    struct stat info{};
    ASSERT_EQ(stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(InstanceDirectory("", base.Path().c_str(), me, dir, error)) << "empty counts as unset";

    // An existing folder with the wrong mode is refused, not quietly tightened.
    chmod(dir.c_str(), 0755);
    EXPECT_FALSE(InstanceDirectory(nullptr, base.Path().c_str(), me, dir, error));
    EXPECT_EQ(error, dir + " is open to other users (mode 755, needs 700)");

    // Somebody else's, or a link planted where it should be.
    const std::string planted = base / ("nubilo-" + std::to_string(someoneElse));
    // The link leads to a real folder, so "is not a folder" shows that the link itself is examined
    // and not followed.
    ASSERT_EQ(symlink(base.Path().c_str(), planted.c_str()), 0);
    EXPECT_FALSE(InstanceDirectory(nullptr, base.Path().c_str(), someoneElse, dir, error));
    EXPECT_EQ(error, planted + " is not a folder");
    // Nothing stands at this name yet. The call makes the folder as the running user, then finds
    // that its owner is not the id asked for.
    EXPECT_FALSE(InstanceDirectory(nullptr, base.Path().c_str(), someoneElse + 1, dir, error));
    EXPECT_EQ(error, (base / ("nubilo-" + std::to_string(someoneElse + 1))).string() + " belongs to another user");

    // A runtime folder that is set is used as it is, with no "nubilo-" part added, and the
    // fall-back may then be null.
    EXPECT_TRUE(InstanceDirectory(base.Path().c_str(), nullptr, me, dir, error));
    EXPECT_EQ(dir, base.Path().string());
    EXPECT_FALSE(InstanceDirectory(base.Path().c_str(), nullptr, someoneElse, dir, error));
    EXPECT_EQ(error, "XDG_RUNTIME_DIR " + base.Path().string() + " belongs to another user");
    const std::string missing = base / "missing";
    EXPECT_FALSE(InstanceDirectory(missing.c_str(), nullptr, me, dir, error));
    EXPECT_EQ(error, "XDG_RUNTIME_DIR " + missing + ": No such file or directory");
    // Held to the same rule as the fall-back: others may not enter it.
    for (const mode_t open : {0777, 01777, 0750, 0701}) {
        chmod(base.Path().c_str(), open);
        EXPECT_FALSE(InstanceDirectory(base.Path().c_str(), nullptr, me, dir, error)) << std::oct << open;
        EXPECT_NE(error.find("XDG_RUNTIME_DIR " + base.Path().string() + " is open to other users"), std::string::npos) << error;
    }
    chmod(base.Path().c_str(), 0700);
}

TEST_F(SingleInstance, UnusableFolderMeansNoCheckNotNoWindow)
{
    const std::string file = mRuntime / "not-a-folder";
    // Owned by this user and private, so its being a file is the only ground for refusal.
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    setenv("XDG_RUNTIME_DIR", file.c_str(), 1);
    RegisterTestClass();
    ::testing::internal::CaptureStderr();
    EXPECT_NE(CreateTestWindow(), nullptr);
    const std::string output = ::testing::internal::GetCapturedStderr();
    // The whole of the captured text is compared, so a second warning would fail the test too.
    EXPECT_EQ(output, "nubilo: no single-instance check: XDG_RUNTIME_DIR " + file + " is not a folder\n");
}

}  // namespace
