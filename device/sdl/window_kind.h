// The window device as a line of the device table: NUBILO_DEVICE=window, the default where a
// display server is named and answers.
#pragma once

#include "device/device_kind.h"

namespace nubilo::device {

extern const DeviceKind kWindowDevice;

// True when the environment names a display server (DISPLAY or WAYLAND_DISPLAY) and SDL opens
// a video driver on it; the second is asked only after the first.
bool PreferWindowDevice(EnvLookup lookup);

}  // namespace nubilo::device
