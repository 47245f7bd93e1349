#include "device/sdl/window_kind.h"

#include "device/device_settings.h"
#include "device/sdl/window_device.h"

namespace nubilo::device {
namespace {

// The variable is set to something: an empty value counts as unset.
bool IsSet(EnvLookup lookup, const char* name)
{
    const char* value = lookup != nullptr ? lookup(name) : nullptr;
    return value != nullptr && value[0] != 0;
}

}  // namespace

// Windows always has its desktop; elsewhere the environment names the display server. Whether
// SDL opens it still decides.
#ifdef _WIN32
constexpr bool kDesktopAlwaysThere = true;
#else
constexpr bool kDesktopAlwaysThere = false;
#endif

bool PreferWindowDevice(EnvLookup lookup)
{
    return (kDesktopAlwaysThere || IsSet(lookup, "DISPLAY") || IsSet(lookup, "WAYLAND_DISPLAY")) && CanOpenWindowDevice();
}

const DeviceKind kWindowDevice{"window", &PreferWindowDevice, &OpenWindowDevice, ClockKind::Real, &DesktopSize, true};

}  // namespace nubilo::device
