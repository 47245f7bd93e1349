#include "device/sdl/display_loss.h"

#include "host/message_text.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef NUBILO_HAVE_X11
#include <X11/Xlib.h>
#endif
#ifdef NUBILO_HAVE_WAYLAND_CLIENT
#include <wayland-client.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

namespace nubilo::device {
namespace {

volatile std::sig_atomic_t gLost = 0;
volatile std::sig_atomic_t gReturnsHere = 0;  // LossReturnsHere scopes open

#ifdef NUBILO_HAVE_X11

Display* gDisplay = nullptr;  // the window's connection
pid_t gOwner = 0;             // the process that watches it, not a copy forked for a dialog
// A line made before the loss, since the handler may run anywhere in Xlib and must only write it.
struct PreparedLine {
    char text[512];
    std::size_t length = 0;

    void Set(const std::string& line)
    {
        length = std::min(line.size(), sizeof text);
        std::memcpy(text, line.data(), length);
    }
    void Write() const { (void)!write(STDERR_FILENO, text, length); }
};
PreparedLine gLine;       // the run ends as on a close signal
PreparedLine gStuckLine;  // the program ends at once

// Called by Xlib inside the call that met the closed connection, with its lock given up; only
// a flag, write(2) and _exit(2) here. Xlib has marked the connection broken: every later call
// on it returns at once or, if it waits for an event, waits forever, so nothing may call on it
// again.
extern "C" int OnConnectionLost(Display* display)
{
    if (getpid() != gOwner) _exit(1);  // a forked dialog's copy: nothing of ours to end
    // Only the window's connection is kept from exiting; SDL's other one (its wake-up
    // connection) goes with the same server, and the program cannot go on without it either.
    bool returns = display == gDisplay && gReturnsHere > 0;
#ifndef NUBILO_HAVE_X_IO_ERROR_EXIT_HANDLER
    returns = false;  // this Xlib calls exit() once this returns
#endif
    if (!returns) {
        // Nothing that could be done next is safe: ending here is all that is left.
        if (gLost == 0) gStuckLine.Write();
        _exit(0);
    }
    if (gLost == 0) gLine.Write();
    gLost = 1;
    return 0;
}

#ifdef NUBILO_HAVE_X_IO_ERROR_EXIT_HANDLER
// In place of Xlib's exit(): the call returns, and the window device ends the run.
extern "C" void KeepRunning(Display*, void*) {}
#endif

#endif

#ifdef NUBILO_HAVE_WAYLAND_CLIENT
// SDL's Wayland driver meets a compositor's going away as a failed dispatch, which leaves its
// error on the connection for good, and sends a quit: the run would end, but its about box
// would go to a zenity with nothing to show it on, and nobody would learn why.
wl_display* gWayland = nullptr;
std::string gWaylandLine;

bool WaylandLost()
{
    if (gWayland == nullptr || wl_display_get_error(gWayland) == 0) return false;
    if (gLost == 0) std::fputs(gWaylandLine.c_str(), stderr);
    gLost = 1;
    return true;
}
#endif

}  // namespace

void WatchDisplayConnection(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE) return;
#ifdef NUBILO_HAVE_WAYLAND_CLIENT
    if (info.subsystem == SDL_SYSWM_WAYLAND && gWayland == nullptr) {
        gWayland = info.info.wl.display;
        const char* name = std::getenv("WAYLAND_DISPLAY");
        gWaylandLine = "nubilo: the Wayland display " + host::Printable(name != nullptr ? name : "wayland-0") +
                       " went away; the run ends as on a close signal\n";
        return;
    }
#endif
#ifdef NUBILO_HAVE_X11
    if (info.subsystem != SDL_SYSWM_X11) return;
    if (gDisplay == info.info.x11.display) return;
    gDisplay = info.info.x11.display;
    gOwner = getpid();
    const char* name = DisplayString(gDisplay);
    const std::string went = "nubilo: the X display " + host::Printable(name != nullptr ? name : "") + " went away; ";
    gLine.Set(went + "the run ends as on a close signal\n");
    gStuckLine.Set(went + "the program ends at once\n");
    XSetIOErrorHandler(OnConnectionLost);
#ifdef NUBILO_HAVE_X_IO_ERROR_EXIT_HANDLER
    XSetIOErrorExitHandler(gDisplay, KeepRunning, nullptr);
#endif
#endif
}

bool DisplayLost()
{
#ifdef NUBILO_HAVE_WAYLAND_CLIENT
    if (gLost == 0) return WaylandLost();
#endif
    return gLost != 0;
}

LossReturnsHere::LossReturnsHere() { gReturnsHere = gReturnsHere + 1; }

LossReturnsHere::~LossReturnsHere() { gReturnsHere = gReturnsHere - 1; }

}  // namespace nubilo::device
