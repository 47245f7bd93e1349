// The control for the preview test: a child window painted one flat green with plain GDI on
// WM_PAINT, the simplest drawing there is, to tell what the screen shows of a child window.
//   preview_control.exe /p HWND   started as a saver would be: the child fills HWND's client
//                                 area (a window of another process) until HWND goes
//   preview_control.exe /own      the same child in a 200 x 150 window of its own at (300, 300),
//                                 for 10 s: the same drawing where parent and child share a process
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>

namespace {

LRESULT CALLBACK Paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    const HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
    RECT area{};
    GetClientRect(window, &area);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND parent = nullptr;
    bool own = false;
    if (argc == 2 && std::wcscmp(argv[1], L"/own") == 0) {
        WNDCLASSW parentClass{};
        parentClass.lpfnWndProc = DefWindowProcW;
        parentClass.hInstance = instance;
        parentClass.lpszClassName = L"PreviewControlParent";
        RegisterClassW(&parentClass);
        parent = CreateWindowW(L"PreviewControlParent", L"Control parent", WS_POPUP | WS_VISIBLE, 300, 300, 200, 150,
                               nullptr, nullptr, instance, nullptr);
        own = true;
    } else if (argc == 3 && std::wcscmp(argv[1], L"/p") == 0) {
        parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(argv[2], nullptr, 10)));
    } else {
        return 2;
    }
    RECT area{};
    if (!IsWindow(parent) || !GetClientRect(parent, &area)) return 3;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Paint;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"PreviewControl";
    RegisterClassW(&windowClass);
    const HWND child = CreateWindowExW(0, L"PreviewControl", L"Control", WS_CHILD | WS_VISIBLE, 0, 0,
                                       area.right - area.left, area.bottom - area.top, parent, nullptr, instance,
                                       nullptr);
    if (child == nullptr) return 4;
    // Until the parent goes (a preview ends by its window's being destroyed), or the time is up.
    const DWORD end = GetTickCount() + 10000;
    while (IsWindow(parent) && (!own || static_cast<LONG>(end - GetTickCount()) > 0)) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        InvalidateRect(child, nullptr, FALSE);
        Sleep(50);
    }
    return 0;
}
