// Whether a window manager runs for this window's display. Full screen is a window manager's
// service; on an X server without one (a bare Xvfb, a kiosk) the device covers the desktop
// with the window itself instead.
#pragma once

#include <SDL.h>

namespace nubilo::device {

// True on X11 when a window manager that follows the desktop conventions (EWMH) runs, and on
// every other system SDL drives (their compositors do full screen themselves).
bool HasWindowManager(SDL_Window* window);

// Full screen as the window manager keeps it (_NET_WM_STATE on X11), which SDL does not follow
// when the manager changes it itself (a user's key binding); false elsewhere.
bool ManagerHoldsFullScreen(SDL_Window* window);

// Asks the window manager to take the window out of full screen (X11; nothing elsewhere).
void ManagerLeaveFullScreen(SDL_Window* window);

}  // namespace nubilo::device
