// The device the platform's calls reach: set by SetDeviceBackend (device_backend.h), read by the
// window system and the display. Kept apart from both so that neither needs the other for it.
#pragma once

#include "platform/device_backend.h"

namespace nubilo::platform {

// The device set by SetDeviceBackend, or a stand-in with the default behaviour (no input,
// message boxes on stderr) while none is.
DeviceBackend& CurrentDevice();

}  // namespace nubilo::platform
