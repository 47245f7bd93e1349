// The display server going away under the window (a logout, a crash, its process killed).
//
// Xlib's own answer is to call exit() from inside whatever call met the closed connection, so
// the static destructors run with the window still open, and SDL's teardown then waits on the
// dead connection for an event that never comes, spinning forever. Instead, the connection's
// loss marks the display lost and says so in one line; the window device then makes no
// further call into SDL's video (any of them may wait on the connection) and ends the run as a
// close signal does.
#pragma once

#include <SDL.h>

namespace nubilo::device {

// Once SDL's video has a window on X11 or Wayland: the loss of that window's connection is
// ours to handle from then on. Nothing on other drivers.
void WatchDisplayConnection(SDL_Window* window);

// True from the moment the connection was found lost, for the rest of the run. Under Wayland
// the loss is read from the connection here (and said here, once), on the device's thread.
bool DisplayLost();

// While one lives, a lost connection returns into SDL and the run ends as said above: only
// around the calls that cope with that (reading events, sending the window surface's pixels).
// Met anywhere else (making a window, drawing through OpenGL, waiting for the window to be
// shown) SDL would go on with the dead connection, crash or wait forever: the program then
// ends at once after its line, with a close signal's status (the report only if the run had
// written it already).
class LossReturnsHere {
public:
    LossReturnsHere();
    ~LossReturnsHere();
    LossReturnsHere(const LossReturnsHere&) = delete;
    LossReturnsHere& operator=(const LossReturnsHere&) = delete;
};

}  // namespace nubilo::device
