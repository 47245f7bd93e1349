// nubilo.exe is a window program, so Windows gives it no console. Started from one (cmd,
// PowerShell), it writes its diagnostics, --help and --version there: before main runs, it
// attaches to its parent's console when it was given no standard handles. Started from Explorer
// there is none and nothing changes; handles it was given (a pipe, a file, Wine's terminal) stay.
#include <cstdio>
#include <windows.h>

namespace {

struct ParentConsole {
    ParentConsole()
    {
        if (GetStdHandle(STD_ERROR_HANDLE) != nullptr || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
        std::FILE* reopened = nullptr;
        (void)freopen_s(&reopened, "CONOUT$", "w", stderr);
        (void)freopen_s(&reopened, "CONOUT$", "w", stdout);
    }
};

const ParentConsole gParentConsole;

}  // namespace
