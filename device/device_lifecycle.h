// Joining a device to the platform and letting it go, around the program's entry point:
//   LoadDeviceSettings -> AttachDevice -> WinMain -> DetachDevice
// Every device starts and stops here, in the order platform/device_backend.h states.
#pragma once

#include "device/device_settings.h"

#include <string>

namespace nubilo::device {

// Sizes the display (for NUBILO_SCREEN=desktop, from the device's desktop) and attaches
// settings.device as platform/device_backend.h orders it. False with a one-line reason when the
// device cannot be opened; the defaults are then back. An attached device is detached first.
bool AttachDevice(const DeviceSettings& settings, std::string& error);

// Writes the screenshot of the last frame that was asked for (unless another instance was
// found: then nothing) and says in one line which of the script's outputs the run did not
// reach, counting them missing; then detaches the device as platform/device_backend.h orders
// it. Harmless when nothing is attached.
void DetachDevice();

}  // namespace nubilo::device
