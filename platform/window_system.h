// What the rest of the platform needs from the window system, beyond the handheld's window and
// message calls (win_api.h) and the device contract (device_backend.h).
#pragma once

#include "platform/device_backend.h"

namespace nubilo::platform {

// The device set by SetDeviceBackend, or a stand-in with the default behaviour (no input,
// message boxes on stderr) while none is.
DeviceBackend& CurrentDevice();

}  // namespace nubilo::platform
