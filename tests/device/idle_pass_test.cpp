// A pass of the message loop with nothing to do, on the headless device and the real clock:
// it must cost no system call, or a real-clock run spends its time in the kernel.
#include "platform/counter.h"
#include "platform/gx.h"

#include "tests/device/device_fixture.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

namespace {

using namespace nubilo::test;
using nubilo::device::ClockKind;
using nubilo::device::DeviceSettings;

// From here on any system call but exit_group kills the process. clock_gettime is let through
// because where the kernel gives no user-space clock (some virtual machines) reading the clock
// is one, and that is the host's doing.
bool ForbidSystemCalls()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clock_gettime, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

class IdlePass : public nubilo::test::DeviceTest {};

TEST_F(IdlePass, MakesNoSystemCall)
{
    DeviceSettings settings;
    settings.clock = ClockKind::Real;
    nubilo::device::ScriptParseError parseError;
    ASSERT_TRUE(nubilo::device::ParseInputScript("wait 1000000\n", settings.script, parseError));
    settings.inputPath = "test script";
    std::string error;
    ASSERT_TRUE(nubilo::device::AttachDevice(settings, error)) << error;
    RegisterTestClass();
    ASSERT_NE(CreateTestWindow(), nullptr);  // holds the single-instance lock and socket
    ASSERT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);

    const auto pass = [] {
        MSG m{};
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
    };
    pass();  // the first pass takes the script's wait and looks at the socket
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!ForbidSystemCalls()) _exit(3);
        for (int i = 0; i < 2000; ++i) pass();
        // The bare call: the sanitizers look at the signal stack on the way into _exit.
        syscall(SYS_exit_group, 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "no system call filter here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "idle passes made a system call (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
}

}  // namespace
