#include "host/single_instance.h"

#include "host/text_windows.h"

#include <windows.h>

namespace nubilo::host {
namespace {

struct Held {
    HANDLE mutex = nullptr;
    HWND window = nullptr;
    std::wstring windowClass;
};

Held gHeld;
bool gRaiseAsked = false;

// How long a start waits for the holder to take its request.
constexpr UINT kRequestTimeoutMs = 200;

// The session's namespace: one instance per logged-on user, as with the lock elsewhere.
std::wstring MutexName(std::string_view name) { return L"Local\\" + windows::Widen(std::string(name)); }
std::wstring WindowClass(std::string_view name) { return windows::Widen(std::string(name)) + L"-requests"; }

UINT RaiseMessage()
{
    static const UINT message = RegisterWindowMessageW(L"nubilo-come-to-the-front");
    return message;
}

LRESULT CALLBACK RequestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == RaiseMessage() && message != 0) {
        gRaiseAsked = true;
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool IsInstanceRunningElsewhere(std::string_view name)
{
    if (gHeld.mutex != nullptr && gHeld.windowClass == WindowClass(name)) return false;
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, MutexName(name).c_str());
    if (mutex == nullptr) return false;
    CloseHandle(mutex);
    return true;
}

InstanceClaim AcquireInstance(std::string_view name)
{
    ReleaseInstance();
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(name).c_str());
    if (mutex == nullptr) return InstanceClaim::Unavailable;
    // The system drops a dead holder's handle, and with the last handle the mutex itself.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return InstanceClaim::HeldElsewhere;
    }
    gHeld.mutex = mutex;
    gHeld.windowClass = WindowClass(name);

    // Without the window there are no requests, but still one instance.
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = RequestWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = gHeld.windowClass.c_str();
    if (RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
        gHeld.window = CreateWindowExW(0, gHeld.windowClass.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       windowClass.hInstance, nullptr);
    }
    return InstanceClaim::Taken;
}

void ReleaseInstance()
{
    if (gHeld.window != nullptr) DestroyWindow(gHeld.window);
    if (!gHeld.windowClass.empty()) UnregisterClassW(gHeld.windowClass.c_str(), GetModuleHandleW(nullptr));
    if (gHeld.mutex != nullptr) CloseHandle(gHeld.mutex);
    gHeld = Held{};
    gRaiseAsked = false;
}

bool TakeRaiseRequests()
{
    if (gHeld.window == nullptr) return false;
    // Requests are sent messages: looking at the queue delivers them.
    MSG message;
    while (PeekMessageW(&message, gHeld.window, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    const bool raise = gRaiseAsked;
    gRaiseAsked = false;
    return raise;
}

bool AskInstanceToRaise(std::string_view name)
{
    const HWND holder = FindWindowExW(HWND_MESSAGE, nullptr, WindowClass(name).c_str(), nullptr);
    if (holder == nullptr) return false;
    // The start the user just made may hand the front to the holder; the holder alone may not take it.
    DWORD holderProcess = 0;
    GetWindowThreadProcessId(holder, &holderProcess);
    if (holderProcess != 0) AllowSetForegroundWindow(holderProcess);
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(holder, RaiseMessage(), 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kRequestTimeoutMs,
                               &answer) != 0 &&
           answer == 1;
}

}  // namespace nubilo::host
