// Prints the X server's screen-saver state as the XScreenSaver extension reports it: "on" (the
// saver is showing), "off" (it is not, and would start on its timeout), "disabled" (no timeout),
// then the idle time in milliseconds. Exits 1 when the display or the extension is missing.
// The screen-saver tests read it before and after a run goes idle.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_saver_state: cannot open the display\n");
        return 1;
    }
    int event = 0;
    int error = 0;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr || !XScreenSaverQueryExtension(display, &event, &error) ||
        XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) == 0) {
        std::fprintf(stderr, "screen_saver_state: the server has no XScreenSaver extension\n");
        return 1;
    }
    const char* state = info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled";
    std::printf("%s %lu\n", state, info->idle);
    XFree(info);
    XCloseDisplay(display);
    return 0;
}
