// The web device: the frame buffer on a canvas, the pointer as the pen, the page's keys and
// focus as the window's, message boxes as dialogs. Built with emscripten only.
#pragma once

#include "device/device_kind.h"
#include "device/device_settings.h"

#include <string>

namespace nubilo::device::web {

// NUBILO_DEVICE=web: the only device of the browser build.
extern const device::DeviceKind kWebDevice;

// Device settings from the page's address: the NUBILO_* settings under their names without
// the prefix, in lower case (screen=240x320, clock=real, ...), checked as on the desktop; the
// message of a bad one names it as the address does. Without screen=, the display is the one
// the viewport holds; without clock=, the clock is real.
bool LoadPageSettings(device::DeviceTable devices, device::DeviceSettings& settings, std::string& error);

}  // namespace nubilo::device::web
