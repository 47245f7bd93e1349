/*
 * Sizes a host's preview window and makes a child window inside it to draw in, through plain Win32
 * calls. The host's handle travels as an integer and is checked with IsWindow at each use, since
 * another process may destroy it between calls. Nothing is kept here between calls, so the loss of
 * the window shows only when HostWindowAlive is asked.
 */
#include "device/sdl/host_window.h"

#include <windows.h>

#include <string>

namespace nubilo::device {
namespace {

constexpr wchar_t kChildClass[] = L"NubiloPreview";

HWND AsWindow(std::uintptr_t window) { return reinterpret_cast<HWND>(window); }

// The preview window belongs to the settings dialog, another process: the child below is ours
// and follows its parent's size.
LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

std::string Hex(std::uintptr_t value)
{
    char text[24];
    // Cast to long long because unsigned long has 32 bits on Windows; "0x", 16 digits and the
    // terminator take 19 of the 24 characters.
    SDL_snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

bool HostWindowSize(std::uintptr_t window, int& width, int& height, std::string& error)
{
    RECT area{};
    if (window == 0) {
        // The box around all monitors: two of 1920x1080 side by side give 3840x1080.
        width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        return true;
    }
    if (!IsWindow(AsWindow(window)) || !GetClientRect(AsWindow(window), &area)) {
        error = "no window " + Hex(window);
        return false;
    }
    width = area.right - area.left;
    height = area.bottom - area.top;
    return true;
}

const void* PrepareHostWindow(std::uintptr_t window, std::string& error)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ChildProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kChildClass;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    RegisterClassW(&windowClass);  // a second time fails harmlessly
    RECT area{};
    // Window 0 fails here, though HostWindowSize accepts it: there is no parent to put a child in.
    if (!IsWindow(AsWindow(window)) || !GetClientRect(AsWindow(window), &area)) {
        error = "no window " + Hex(window);
        return nullptr;
    }
    // WS_DISABLED keeps mouse and keyboard input from the child.
    const HWND child = CreateWindowExW(0, kChildClass, L"Nubilo", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0,
                                       area.right - area.left, area.bottom - area.top, AsWindow(window), nullptr,
                                       instance, nullptr);
    if (child == nullptr) {
        error = "cannot make a window in " + Hex(window) + " (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    return child;
}

// The callback is never called here; callers must poll HostWindowAlive instead.
void WatchHostWindow(SDL_Window*, void (*)()) {}

// The settings dialog closes its preview by destroying the window, with ours inside it.
bool HostWindowAlive(std::uintptr_t window) { return IsWindow(AsWindow(window)) != FALSE; }

}  // namespace nubilo::device
