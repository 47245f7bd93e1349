/*
 * Binds the compositor's idle-inhibit manager through a registry on a private event queue, then
 * creates or destroys an inhibitor on the surface as the hold changes. Offered makes one blocking
 * round trip and returns null unless a manager was bound; the object it returns owns the queue and
 * the manager, but not the display or surface. In the build without the protocol, Offered returns
 * null and Hold does nothing.
 */
#include "device/sdl/wayland_idle_inhibitor.h"

#if defined(NUBILO_HAVE_WAYLAND_IDLE_INHIBIT)

#include <idle-inhibit-client.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstring>

namespace nubilo::device {

namespace {

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    // data is the address of Offered's local manager pointer; the null test keeps the first
    // manager announced and leaves later ones unbound.
    auto*& manager = *static_cast<zwp_idle_inhibit_manager_v1**>(data);
    if (manager == nullptr && std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
        manager = static_cast<zwp_idle_inhibit_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{Global, GlobalRemoved};

}  // namespace

std::unique_ptr<WaylandIdleInhibitor> WaylandIdleInhibitor::Offered(wl_display* display, wl_surface* surface)
{
    if (display == nullptr || surface == nullptr) return nullptr;
    wl_event_queue* queue = wl_display_create_queue(display);
    if (queue == nullptr) return nullptr;
    // The registry and everything bound from it answer on our queue, not on SDL's.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_registry* registry = nullptr;
    if (wrapper != nullptr) {
        // Set before the registry is requested, because a new proxy inherits its creator's queue;
        // the wrapper leaves the display's own queue as it was.
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
        registry = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
    }
    zwp_idle_inhibit_manager_v1* manager = nullptr;
    if (registry != nullptr) {
        wl_registry_add_listener(registry, &kRegistryListener, &manager);
        // Global runs inside this round trip, so manager is settled when it returns; on failure a
        // manager already bound is dropped and Offered returns null.
        if (wl_display_roundtrip_queue(display, queue) < 0 && manager != nullptr) {
            zwp_idle_inhibit_manager_v1_destroy(manager);
            manager = nullptr;
        }
        wl_registry_destroy(registry);
    }
    if (manager == nullptr) {
        wl_event_queue_destroy(queue);
        return nullptr;
    }
    return std::make_unique<WaylandIdleInhibitor>(display, surface, queue, manager);
}

WaylandIdleInhibitor::WaylandIdleInhibitor(wl_display* display, wl_surface* surface, wl_event_queue* queue,
                                           zwp_idle_inhibit_manager_v1* manager)
    : mDisplay(display), mSurface(surface), mQueue(queue), mManager(manager)
{
}

WaylandIdleInhibitor::~WaylandIdleInhibitor()
{
    Hold(false);
    zwp_idle_inhibit_manager_v1_destroy(mManager);
    wl_display_flush(mDisplay);
    // Destroyed last, since the manager and its inhibitor were attached to this queue.
    wl_event_queue_destroy(mQueue);
}

void WaylandIdleInhibitor::Hold(bool held)
{
    // Repeating the current state does nothing; past this line, held being false means there is an
    // inhibitor to destroy.
    if (held == (mInhibitor != nullptr)) return;
    if (held) {
        mInhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(mManager, mSurface);
    } else {
        zwp_idle_inhibitor_v1_destroy(mInhibitor);
        mInhibitor = nullptr;
    }
    // Sent now, not at SDL's next flush.
    wl_display_flush(mDisplay);
}

}  // namespace nubilo::device

#else

// Built without Wayland's client library: no compositor offers anything here.
namespace nubilo::device {

std::unique_ptr<WaylandIdleInhibitor> WaylandIdleInhibitor::Offered(wl_display*, wl_surface*) { return nullptr; }

WaylandIdleInhibitor::WaylandIdleInhibitor(wl_display* display, wl_surface* surface, wl_event_queue* queue,
                                           zwp_idle_inhibit_manager_v1* manager)
    : mDisplay(display), mSurface(surface), mQueue(queue), mManager(manager)
{
}

WaylandIdleInhibitor::~WaylandIdleInhibitor() = default;

void WaylandIdleInhibitor::Hold(bool) {}

}  // namespace nubilo::device

#endif
