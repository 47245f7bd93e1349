#include "device/sdl/dialog_watch.h"

#ifndef _WIN32
#include "host/close_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>
#endif

namespace nubilo::device {

#ifdef _WIN32

// Windows' own message boxes need no helper process; the console's Ctrl+C reaches them itself.
DialogWatch::DialogWatch() {}
DialogWatch::~DialogWatch() {}

#else

namespace {

// A dialog is up, and where a helper forked now reports itself (-1: nobody watches).
std::atomic<bool> gDialogUp{false};
std::atomic<int> gHelperSocket{-1};
pid_t gProgram = 0;

// Raw calls: the C library's header for them has no C++ linkage in this Debian.
int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
int PidfdKill(int pidfd, int signal) { return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

// A helper: its number, and a pidfd of it beside when the kernel gives one.
struct Helper {
    pid_t pid = 0;
    int pidfd = -1;
};

// Runs in every forked child, before fork returns there: only async-signal-safe calls.
extern "C" void HelperStarts()
{
    if (!gDialogUp.load(std::memory_order_relaxed)) return;
    gDialogUp.store(false, std::memory_order_relaxed);  // its own children are not the dialog's
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != gProgram) _exit(1);  // the program ended before the line above
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &fallback, nullptr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }

    const int report = gHelperSocket.load(std::memory_order_relaxed);
    if (report < 0) return;
    const pid_t self = getpid();
    const int pidfd = PidfdOpen(self);
    iovec data{const_cast<pid_t*>(&self), sizeof self};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    if (pidfd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &pidfd, sizeof pidfd);
    }
    (void)!sendmsg(report, &message, MSG_NOSIGNAL);
    if (pidfd >= 0) close(pidfd);
}

bool ReceiveHelper(int socket, Helper& helper)
{
    iovec data{&helper.pid, sizeof helper.pid};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(socket, &message, MSG_CMSG_CLOEXEC) != static_cast<ssize_t>(sizeof helper.pid)) return false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
            std::memcpy(&helper.pidfd, CMSG_DATA(header), sizeof helper.pidfd);
    return helper.pid > 0;
}

// SIGKILL: a helper may be a forked copy of the program, and only this ends it wherever it is.
void End(const Helper& helper)
{
    if (helper.pidfd >= 0)
        PidfdKill(helper.pidfd, SIGKILL);
    else
        kill(helper.pid, SIGKILL);  // still our unreaped child: SDL waits for it
}

void Watch(int stop, int helpers, std::atomic<bool>* watching)
{
    // Close signals stay with the program's thread, where they always went.
    sigset_t closing;
    sigemptyset(&closing);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&closing, signal);
    pthread_sigmask(SIG_BLOCK, &closing, nullptr);
    watching->store(true, std::memory_order_release);
    watching->notify_one();

    std::vector<Helper> seen;
    bool signalled = false;
    for (;;) {
        // Once signalled, the close descriptor stays readable: it is no longer asked.
        pollfd waits[3] = {{stop, POLLIN, 0},
                           {helpers, POLLIN, 0},
                           {signalled ? -1 : host::CloseSignalDescriptor(), POLLIN, 0}};
        if (poll(waits, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (waits[0].revents != 0) break;
        Helper helper;
        if ((waits[1].revents & POLLIN) != 0 && ReceiveHelper(helpers, helper)) {
            if (signalled) End(helper);
            seen.push_back(helper);
        }
        if ((waits[2].revents & POLLIN) != 0) {
            signalled = true;
            for (const Helper& each : seen) End(each);
        }
    }
    for (const Helper& each : seen)
        if (each.pidfd >= 0) close(each.pidfd);
}

}  // namespace

DialogWatch::DialogWatch()
{
    static const bool registered = pthread_atfork(nullptr, nullptr, HelperStarts) == 0;
    if (!registered) return;
    gProgram = getpid();
    gDialogUp.store(true, std::memory_order_release);
    // No close signals, nothing to watch for: the helpers are still quiet and end with the program.
    if (host::CloseSignalDescriptor() < 0) return;
    if (pipe2(mStop, O_CLOEXEC) != 0) {
        mStop[0] = mStop[1] = -1;
        return;
    }
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, mHelpers) != 0) {
        mHelpers[0] = mHelpers[1] = -1;
        return;
    }
    mThread = std::thread(Watch, mStop[0], mHelpers[0], &mWatching);
    // SDL's X11 box forks: a thread still starting (holding its allocator's or its runtime's
    // locks) when the fork comes would leave the forked copy stuck on those locks, with no box.
    mWatching.wait(false, std::memory_order_acquire);
    gHelperSocket.store(mHelpers[1], std::memory_order_release);
}

DialogWatch::~DialogWatch()
{
    gDialogUp.store(false, std::memory_order_release);
    gHelperSocket.store(-1, std::memory_order_release);
    if (mThread.joinable()) {
        const char done = 1;
        (void)!write(mStop[1], &done, 1);
        mThread.join();
    }
    for (const int fd : {mStop[0], mStop[1], mHelpers[0], mHelpers[1]})
        if (fd >= 0) close(fd);
}

#endif

}  // namespace nubilo::device
