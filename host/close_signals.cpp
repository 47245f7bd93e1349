#include "host/close_signals.h"

#include "host/output_file.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace nubilo::host {
namespace {

volatile std::sig_atomic_t gCloseSignal = 0;      // not yet taken by the loop
volatile std::sig_atomic_t gCloseSignals = 0;     // how many have come
int gWake[2] = {-1, -1};

// Only async-signal-safe calls: write, unlinkat, sigaction, raise.
extern "C" void OnCloseSignal(int signal)
{
    gCloseSignal = 1;
    if (gCloseSignals < 2) gCloseSignals = gCloseSignals + 1;
    if (gCloseSignals == 1) {
        if (gWake[1] >= 0) {
            const char byte = 1;
            (void)!write(gWake[1], &byte, 1);
        }
        return;
    }
    // Asked twice: end now, by the signal itself, so whoever sent it sees it; an output being
    // written goes, as a failed write would, and what it was to replace stays.
    RemoveTemporariesInFlight();
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);  // delivered as the handler returns
}

void Ignore(int signal)
{
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal, &ignore, nullptr);
}

}  // namespace

void InstallCloseSignals()
{
    if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;

    struct sigaction action{};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    const int closing[] = {SIGTERM, SIGINT, SIGHUP};
    // One handler at a time, so the count is never raced.
    for (const int signal : closing) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : closing) sigaction(signal, &action, nullptr);

    Ignore(SIGPIPE);
    Ignore(SIGXFSZ);
}

bool TakeCloseSignal()
{
    if (gCloseSignal == 0) return false;
    gCloseSignal = 0;
    return true;
}

bool CloseSignalReceived() { return gCloseSignals > 0; }

int CloseSignalDescriptor() { return gWake[0]; }

}  // namespace nubilo::host
