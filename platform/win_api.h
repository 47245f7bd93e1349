// Windows, messages, resources, message boxes, the shell's activation helpers and the version
// record: the calls the application shell makes, served by the active device.
#pragma once

#include "platform/win_types.h"

// Messages
inline constexpr UINT WM_CREATE = 0x0001;
// DestroyWindow sends this while the window's record still exists, so the procedure can still use
// the handle.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
// DefWindowProcW answers this by destroying the window; a procedure that handles it itself decides
// whether to close.
inline constexpr UINT WM_CLOSE = 0x0010;
// After PostQuitMessage, PeekMessageW makes this up once no queued message matches, whatever the
// filter says.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_APP = 0x8000;

// SHHandleWMActivate compares this with the low word of wParam only.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

inline constexpr UINT PM_NOREMOVE = 0;
// Without this bit PeekMessageW leaves the message queued, and the same call finds it again.
inline constexpr UINT PM_REMOVE = 1;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr DWORD WS_VISIBLE = 0x10000000;

// ShowWindow treats every other value as a request to show.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

inline constexpr UINT MB_OK = 0x0000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;

// Virtual keys and accelerator flags
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_SHIFT = 0x10;
inline constexpr WORD VK_CONTROL = 0x11;
inline constexpr WORD VK_MENU = 0x12;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_F1 = 0x70;
inline constexpr WORD VK_F12 = 0x7B;
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
// The three modifier bits must equal the held keys exactly: a virtual-key entry with FCONTROL
// (0x08) does not match when Shift is down too (0x0C).
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// RegisterClassW needs a procedure and a non-empty string name. It copies the name and keeps the
// procedure, style, instance and icon; the other fields are not kept.
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

// What WM_CREATE's lParam points at.
struct CREATESTRUCTW {
    // CreateWindowExW passes its last argument through here. The structure is a local of that
    // call, so a pointer to it must not be kept after WM_CREATE.
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height comes before width and y before x, so fill these by name, not by position.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// The key is a virtual key with FVIRTKEY set, else a character. On a match cmd becomes the low
// word of WM_COMMAND's wParam, with 1 in the high word.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

// The shell's activation bookkeeping; the program never reads it.
struct SHACTIVATEINFO {
    DWORD cbSize;
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
};

// Integer resource ids travel in name pointers, as on the handheld.
inline LPCWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id)); }
// Null counts as an integer id too, so test for it first where it means "no name".
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

HMODULE GetModuleHandleW(LPCWSTR moduleName);

// Returns 0xC000 plus the class's index, or 0 on failure; the atom can stand in for the class
// name.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
// Null also when a window already exists, another instance holds the class's lock, or WM_CREATE
// returns -1.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Returns whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND window, int showCommand);
BOOL UpdateWindow(HWND window);
BOOL DestroyWindow(HWND window);
// May return a marker for another process's window, which SetForegroundWindow accepts but
// ShowWindow refuses.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL SetForegroundWindow(HWND window);

// Call until it returns FALSE: only then does the next call begin a new device pass.
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
int TranslateAcceleratorW(HWND window, HACCEL table, MSG* message);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
// Runs the procedure at once, ahead of anything queued; PostMessageW puts the message at the
// queue's end.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// Objects 0 to 19 give distinct non-null handles, BLACK_BRUSH 0x140; others give null.
HGDIOBJ GetStockObject(int object);

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);

BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info, DWORD flags);
BOOL SHHandleWMSettingChange(HWND window, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);

DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle);
BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD length, void* data);
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length);
