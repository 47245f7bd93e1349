#include "host/close_signals.h"

#include <windows.h>

namespace nubilo::host {
namespace {

volatile LONG gCloseSignals = 0;
volatile LONG gPending = 0;

// Runs on a thread the console starts: only the flags are set. Ctrl+C and Ctrl+Break in the
// console, and the console window's closing, ask the window to close; a second Ctrl+C or
// Ctrl+Break goes on to the default handler, which ends the program at once.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (InterlockedIncrement(&gCloseSignals) > 1) return FALSE;
    InterlockedExchange(&gPending, 1);
    return TRUE;
}

}  // namespace

// The console is the one the program was started from (app/windows/parent_console.cpp).
void InstallCloseSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool TakeCloseSignal() { return InterlockedExchange(&gPending, 0) != 0; }

bool CloseSignalReceived() { return gCloseSignals > 0; }

// Windows dialogs run their own loops on this thread and need no descriptor.
int CloseSignalDescriptor() { return -1; }

}  // namespace nubilo::host
