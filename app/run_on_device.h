// What both entry points do once they have the device settings: the program's resources and
// the device joined, the program run, the device let go.
#pragma once

#include "device/device_settings.h"

#include <string>

namespace nubilo::app {

// The run's exit code. A device that does not open makes it 2, with the reason in error and
// on stderr; error is empty otherwise. closeSignals: termination signals close the window
// (a desktop process; a browser tab has none).
int RunOnDevice(const device::DeviceSettings& settings, bool closeSignals, std::string& error);

}  // namespace nubilo::app
