// Whether the screen saver may start while the window shows: a window lets it, as any window
// that nobody need be watching; full screen, while shown, holds it off.
//
// SDL holds it off from the moment its video starts unless told otherwise, and where its D-Bus
// inhibition is not to be had (no session bus, no screen-saver service) it holds it off by the
// display server's own means and never lets it go again: its "allow" only undoes a D-Bus
// inhibition. So SDL is told to allow it from the start; under X11 letting it go again after
// full screen also tells the X server itself, and under a Wayland compositor that offers idle
// inhibition the hold is an inhibitor of our own on the window's surface, not SDL's.
#pragma once

#include "device/sdl/wayland_idle_inhibitor.h"

#include <SDL.h>

#include <memory>

namespace nubilo::device {

// Before SDL's video starts.
void AllowScreenSaverFromTheStart();

// The hold of one window, from its first Set to Release (before the window is destroyed).
class ScreenSaverHold {
public:
    // held: full screen and shown. window: the program's window, or null.
    void Set(SDL_Window* window, bool held);
    // Lets go whatever is held for the window.
    void Release();
    // Forgets the hold without a word to the display, which is gone.
    void Abandon();

private:
    SDL_Window* mWindow = nullptr;  // the window the driver was asked about
    std::unique_ptr<WaylandIdleInhibitor> mWayland;
};

}  // namespace nubilo::device
