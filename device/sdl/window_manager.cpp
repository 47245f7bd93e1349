/*
 * Asks the X server, over the display connection SDL already holds, what the window manager has
 * recorded there, and sends the manager a request to end full screen. The questions read
 * properties on the root window or on the window itself; the request is a message to the root
 * window. On another video system, or when built without X11, a manager is taken to be there and
 * full screen is never reported. Nothing is remembered between calls.
 */
#include "device/sdl/window_manager.h"

#include <SDL_syswm.h>

#if defined(NUBILO_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace nubilo::device {

bool HasWindowManager(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL checks this version before it fills in the rest, so it has to be set before the call.
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(NUBILO_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // A running manager names its check window on the root window.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // With True, XInternAtom only looks a name up. None means no program on this server has used
    // it, so no manager can have set the property.
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    // Success is also the status for a property that does not exist, with type None and no items,
    // so type and count decide.
    const bool found = status == Success && type == XA_WINDOW && count == 1 && data != nullptr;
    if (data != nullptr) XFree(data);
    return found;
#else
    return true;
#endif
}

#if defined(NUBILO_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Writes display and xwindow only when it returns true.
bool X11Window(SDL_Window* window, Display*& display, Window& xwindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return true;
}

}  // namespace

bool ManagerHoldsFullScreen(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Window(window, display, xwindow)) return false;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", True);
    const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (state == None || full == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, xwindow, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_ATOM && format == 32 && data != nullptr) {
        // Xlib hands over format 32 items as longs, eight bytes each on 64-bit Linux, so they are
        // read as Atom and not as 32-bit integers.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == full;
    }
    if (data != nullptr) XFree(data);
    return found;
}

void ManagerLeaveFullScreen(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Window(window, display, xwindow)) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwindow;
    // Here False creates the atom if it is missing, so the message carries a real name.
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0;  // remove
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // asked by an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Without the flush the message could wait in Xlib's output buffer. The manager acts on it
    // later, so the window may still be full screen on return.
    XFlush(display);
}
#else
bool ManagerHoldsFullScreen(SDL_Window*) { return false; }
void ManagerLeaveFullScreen(SDL_Window*) {}
#endif

}  // namespace nubilo::device
