// Whether the screen saver may start while the window shows: a window lets it, as any window
// that nobody need be watching; full screen, while shown, holds it off.
//
// SDL holds it off from the moment its video starts unless told otherwise, and where its D-Bus
// inhibition is not to be had (no session bus, no screen-saver service) it holds it off through
// the X server's XScreenSaver extension and never lets it go again: its "allow" only undoes a
// D-Bus inhibition. So SDL is told to allow it from the start, and letting it go again after
// full screen also tells the X server itself.
#pragma once

#include <SDL.h>

namespace nubilo::device {

// Before SDL's video starts.
void AllowScreenSaverFromTheStart();

// held: full screen and shown. window: the program's window, or null.
void HoldOffScreenSaver(SDL_Window* window, bool held);

}  // namespace nubilo::device
