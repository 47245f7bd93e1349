// The web device: the frame buffer on a canvas, the pointer as the pen, the page's keys and
// focus as the window's, message boxes as dialogs. Built with emscripten only.
#pragma once

#include "device/device_settings.h"

#include <string>

namespace nubilo::device::web {

// Device settings from the page's address: the NUBILO_* settings under their names without
// the prefix, in lower case (screen=240x320, clock=real, ...), checked as on the desktop; the
// message of a bad one names it as the address does. Without screen=, the display is the one
// the viewport holds; without clock=, the clock is real.
bool LoadPageSettings(device::DeviceSettings& settings, std::string& error);

// Makes the web device the one behind the platform calls for this run.
void StartWebDevice(const device::DeviceSettings& settings);

// Saves the screenshot= picture, lists the outputs on the page and lets the device go.
void StopWebDevice();

}  // namespace nubilo::device::web
