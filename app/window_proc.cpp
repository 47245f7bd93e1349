/*
 * Turns window messages into calls on the effect and the display. Creation initialises the effect,
 * the left button and pointer moves feed it, activation resumes the display and loss of focus
 * suspends it. Closing leads to WM_DESTROY, which closes the display and posts the quit message
 * that ends WinMain's loop.
 */
#include "app/window_proc.h"

#include "effect/heat_effect.h"
#include "platform/gx.h"

SHACTIVATEINFO gActivateInfo{};

namespace {

// Mouse messages pack x into the low word of lParam and y into the high word.
void OnStylusPosition(LPARAM lParam)
{
    const auto bits = static_cast<std::uintptr_t>(lParam);
    gHeatEffect.OnStylusMove(LOWORD(bits), HIWORD(bits));
}

}  // namespace

LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        gActivateInfo = SHACTIVATEINFO{};
        gActivateInfo.cbSize = 12;  // the record's size on the handheld
        gHeatEffect.Init();
        return 0;
    case WM_DESTROY:
        GXCloseDisplay();
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE:
        SHHandleWMActivate(window, wParam, lParam, &gActivateInfo, 0);
        GXResume();
        return 0;
    case WM_KILLFOCUS:
        GXSuspend();
        return 0;
    case WM_SETTINGCHANGE:
        SHHandleWMSettingChange(window, wParam, lParam, &gActivateInfo);
        return 0;
    case WM_COMMAND:
        // Ctrl+Q arrives here as IDOK and takes the same way out as any other WM_CLOSE.
        if (LOWORD(wParam) == IDOK) {
            SendMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        // A press carries its own position, so the effect gets it without waiting for a move.
        gHeatEffect.OnStylusButton(true);
        OnStylusPosition(lParam);
        return 0;
    case WM_MOUSEMOVE:
        OnStylusPosition(lParam);
        return 0;
    case WM_LBUTTONUP:
        gHeatEffect.OnStylusButton(false);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
