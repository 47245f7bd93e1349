// A test's stand-in for the screen-saver settings dialog: makes a 200 x 150 window, starts
// "SAVER /p HWND" in it as Windows does and, once the saver has made its child window there (or
// after 60 s), tells on stdout where the child is on the screen, gives it HOLD milliseconds of
// drawing (2000 unless given; the test reads the screen meanwhile), then reports whether the
// saver runs and the child's size; then destroys the window and reports whether the saver ended
// with it (within 10 s). Usage: preview_host.exe SAVER [HOLD]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Pump(DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2 && argc != 3) return 2;
    const DWORD hold = argc == 3 ? static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) : 2000;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PreviewHost";
    // Its own pixels blue, so that the screen shows where a child's do not cover them.
    windowClass.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    RegisterClassW(&windowClass);
    RECT frame{0, 0, 200, 150};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    const HWND preview = CreateWindowW(L"PreviewHost", L"Preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                       frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                       windowClass.hInstance, nullptr);
    if (preview == nullptr) return 3;
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" /p " +
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(preview));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION saver{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &saver))
        return 4;
    // A loaded machine may take a while to start the saver: its child window is waited for (up
    // to 60 s), then it gets two seconds of drawing.
    HWND child = nullptr;
    for (int i = 0; i < 600 && child == nullptr && WaitForSingleObject(saver.hProcess, 0) == WAIT_TIMEOUT; ++i) {
        Pump(100);
        child = FindWindowExW(preview, nullptr, nullptr, nullptr);
    }
    if (child != nullptr) {
        POINT corner{0, 0};
        ClientToScreen(child, &corner);
        std::printf("child_at %ld %ld\n", corner.x, corner.y);
        std::fflush(stdout);
    }
    Pump(hold);
    const bool running = WaitForSingleObject(saver.hProcess, 0) == WAIT_TIMEOUT;
    RECT area{};
    if (child != nullptr) GetClientRect(child, &area);
    std::printf("running %s\nchild %s\nchild_size %ldx%ld\n", running ? "yes" : "no", child ? "yes" : "no",
                area.right - area.left, area.bottom - area.top);
    DestroyWindow(preview);
    const bool ended = WaitForSingleObject(saver.hProcess, 10000) == WAIT_OBJECT_0;
    DWORD code = 1;
    GetExitCodeProcess(saver.hProcess, &code);
    std::printf("ended %s\nexit %lu\n", ended ? "yes" : "no", ended ? code : 0ul);
    if (!ended) TerminateProcess(saver.hProcess, 1);
    std::fflush(stdout);
    return 0;
}
