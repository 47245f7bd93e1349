#include "device/sdl/host_window.h"

#include <SDL_syswm.h>

#ifdef NUBILO_HAVE_X11
#include <X11/Xlib.h>
#endif

#include <string>

namespace nubilo::device {

#ifdef NUBILO_HAVE_X11
namespace {

void (*gGone)() = nullptr;
int gLastError = 0;

// Our own X errors while asking about the window: noted, never fatal.
int NoteError(Display*, XErrorEvent* event)
{
    gLastError = event->error_code;
    return 0;
}

// While drawing: the window went away under us (the preview closed, xscreensaver destroyed its
// window). Nothing is left to draw in, so the saver ends; any other error is not ours to judge.
int OnDrawingError(Display*, XErrorEvent* event)
{
    if ((event->error_code == BadWindow || event->error_code == BadDrawable) && gGone != nullptr) gGone();
    return 0;
}

std::string Hex(std::uintptr_t value)
{
    char text[24];
    SDL_snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
    return text;
}

}  // namespace

bool HostWindowSize(std::uintptr_t window, int& width, int& height, std::string& error)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = SDL_getenv("DISPLAY");
        error = std::string("cannot reach the X display") + (name != nullptr ? std::string(" ") + name : " (DISPLAY is unset)");
        return false;
    }
    const Window target = window == 0 ? DefaultRootWindow(display) : static_cast<Window>(window);
    gLastError = 0;
    auto* previous = XSetErrorHandler(NoteError);
    XWindowAttributes attributes{};
    const Status known = XGetWindowAttributes(display, target, &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    if (known == 0 || gLastError != 0) {
        error = "no X window " + Hex(window) + " on this display";
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
}

const void* PrepareHostWindow(std::uintptr_t window, std::string& error)
{
    if (window != 0) return reinterpret_cast<const void*>(window);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "cannot reach the X display";
        return nullptr;
    }
    const Window root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(root));
}

void WatchHostWindow(SDL_Window* sdlWindow, void (*gone)())
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) return;
    // SDL selects no events on a window it did not make. These two may be selected by any
    // number of clients (the owner keeps its own), so no other client's selection is disturbed:
    // a new size reaches SDL as a window event, and so does a part to draw again.
    XSelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask | ExposureMask);
    gGone = gone;
    // After SDL's start, which keeps its own handler to call on.
    XSetErrorHandler(OnDrawingError);
    XFlush(info.info.x11.display);
}

bool HostWindowAlive(std::uintptr_t) { return true; }  // X says so by an error (above)

#else

bool HostWindowSize(std::uintptr_t, int&, int&, std::string& error)
{
    error = "this build has no X11 support";
    return false;
}
const void* PrepareHostWindow(std::uintptr_t, std::string& error)
{
    error = "this build has no X11 support";
    return nullptr;
}
void WatchHostWindow(SDL_Window*, void (*)()) {}
bool HostWindowAlive(std::uintptr_t) { return true; }

#endif

}  // namespace nubilo::device
