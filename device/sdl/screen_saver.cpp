#include "device/sdl/screen_saver.h"

#include <SDL_syswm.h>

#if defined(NUBILO_HAVE_XSS) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace nubilo::device {

namespace {

// SDL's own hold: D-Bus where a screen-saver service answers, else the display server's.
void HoldThroughSdl(SDL_Window* window, bool held)
{
    if (held) {
        SDL_DisableScreenSaver();
        return;
    }
    SDL_EnableScreenSaver();
#if defined(NUBILO_HAVE_XSS) && defined(SDL_VIDEO_DRIVER_X11)
    // The server counts each client's suspensions, and SDL suspends once per hold: one release
    // on SDL's own connection undoes it, and one with nothing held does nothing.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    int event = 0;
    int error = 0;
    if (XScreenSaverQueryExtension(info.info.x11.display, &event, &error))
        XScreenSaverSuspend(info.info.x11.display, False);
#else
    (void)window;
#endif
}

// An inhibitor of our own where the window is a Wayland surface and the compositor offers them.
std::unique_ptr<WaylandIdleInhibitor> WaylandHold(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
    return WaylandIdleInhibitor::Offered(info.info.wl.display, info.info.wl.surface);
#else
    (void)window;
    return nullptr;
#endif
}

}  // namespace

void AllowScreenSaverFromTheStart() { SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1"); }

void ScreenSaverHold::Set(SDL_Window* window, bool held)
{
    if (window != nullptr && window != mWindow) {
        Release();
        mWindow = window;
        mWayland = WaylandHold(window);
    }
    if (mWayland) {
        mWayland->Hold(held);
        return;
    }
    HoldThroughSdl(window, held);
}

void ScreenSaverHold::Release()
{
    if (mWayland) {
        mWayland.reset();
    } else if (mWindow != nullptr) {
        HoldThroughSdl(mWindow, false);
    }
    mWindow = nullptr;
}

void ScreenSaverHold::Abandon()
{
    (void)mWayland.release();
    mWindow = nullptr;
}

}  // namespace nubilo::device
