// The window a screen saver is handed to draw in, on the host's own window system: an X window
// (an XScreenSaver hack's --window-id, XSCREENSAVER_WINDOW, or the root) or, on Windows, the
// preview window of the screen-saver settings. host_window.cpp is the X side,
// host_window_windows.cpp the Windows one.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace nubilo::device {

// The window's drawable size now, in pixels. window 0 is the root window (X) or the whole
// desktop (Windows). False with a one-line reason when there is no such window.
bool HostWindowSize(std::uintptr_t window, int& width, int& height, std::string& error);

// What SDL_CreateWindowFrom takes to draw in the host window: the X window itself; on Windows
// a child window made to fill the host's client area, since SDL cannot take over a window of
// another process. nullptr with a reason.
const void* PrepareHostWindow(std::uintptr_t window, std::string& error);

// Once SDL draws in it: asks to hear when the window changes size or needs drawing again, and
// makes the window's going away (an X error on it) call gone, which must not return.
void WatchHostWindow(SDL_Window* sdlWindow, void (*gone)());

// Each pass: false once the host window is gone (the settings dialog closed its preview).
bool HostWindowAlive(std::uintptr_t window);

}  // namespace nubilo::device
