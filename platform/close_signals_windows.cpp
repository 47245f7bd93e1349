#include "platform/close_signals.h"

#include <windows.h>

namespace nubilo::platform {
namespace {

volatile LONG gCloseSignal = 0;
volatile LONG gHandled = 0;

// Runs on a thread of its own: only the flag is set. Ctrl+C and Ctrl+Break in the console ask
// the window to close, once; a second one finds the flag's request taken and ends the program
// at once, as the default handler does.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (InterlockedExchange(&gHandled, 1) != 0) return FALSE;
    InterlockedExchange(&gCloseSignal, 1);
    return TRUE;
}

}  // namespace

void InstallCloseSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool TakeCloseSignal() { return InterlockedExchange(&gCloseSignal, 0) != 0; }

}  // namespace nubilo::platform
