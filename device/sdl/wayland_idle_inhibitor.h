// An idle inhibitor on one Wayland surface: while held, the compositor does not go idle (no
// screen saver, no blanking) as long as the surface is seen. Made on SDL's connection but on an
// event queue of its own, so SDL's event handling never sees it.
#pragma once

#include <memory>

struct wl_display;
struct wl_event_queue;
struct wl_surface;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

namespace nubilo::device {

class WaylandIdleInhibitor {
public:
    // Null where the compositor offers no idle inhibition.
    static std::unique_ptr<WaylandIdleInhibitor> Offered(wl_display* display, wl_surface* surface);

    WaylandIdleInhibitor(wl_display* display, wl_surface* surface, wl_event_queue* queue,
                         zwp_idle_inhibit_manager_v1* manager);
    ~WaylandIdleInhibitor();
    WaylandIdleInhibitor(const WaylandIdleInhibitor&) = delete;
    WaylandIdleInhibitor& operator=(const WaylandIdleInhibitor&) = delete;

    void Hold(bool held);

private:
    wl_display* mDisplay;
    wl_surface* mSurface;
    wl_event_queue* mQueue;
    zwp_idle_inhibit_manager_v1* mManager;
    zwp_idle_inhibitor_v1* mInhibitor = nullptr;
};

}  // namespace nubilo::device
