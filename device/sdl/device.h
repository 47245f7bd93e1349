// Starting and stopping the device the program runs on, around WinMain:
//   LoadDeviceSettings -> StartDevice -> WinMain -> StopDevice
#pragma once

#include "device/device_settings.h"

#include <string>

namespace nubilo::device {

// LoadDeviceSettings with the window device's probe for the default device.
bool LoadDeviceSettings(EnvLookup lookup, DeviceSettings& settings, std::string& error);

// Configures the display, installs the clock and opens the chosen device (for the window
// device: the video system; the window itself comes with CreateWindowExW). False with a
// one-line reason when the device cannot be opened. A started device is stopped first.
bool StartDevice(const DeviceSettings& settings, std::string& error);

// Writes NUBILO_SCREENSHOT of the last frame, closes the window and the device, restores the
// real clock. Harmless when nothing was started.
void StopDevice();

}  // namespace nubilo::device
