/*
 * The handlers and the polling side share one flag: installing comes first, a delivered signal
 * raises it, and the poll that finds it raised lowers it again.
 */
#include "platform/close_signals.h"

#include <csignal>

namespace nubilo::platform {
namespace {

volatile std::sig_atomic_t gCloseSignal = 0;

extern "C" void OnCloseSignal(int) { gCloseSignal = 1; }

}  // namespace

void InstallCloseSignals()
{
    struct sigaction action{};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes many interrupted system calls, so fewer of them fail with EINTR.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    const int closing[] = {SIGTERM, SIGINT, SIGHUP};
    for (const int signal : closing) sigaction(signal, &action, nullptr);

    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

bool TakeCloseSignal()
{
    if (gCloseSignal == 0) return false;
    gCloseSignal = 0;
    return true;
}

}  // namespace nubilo::platform
