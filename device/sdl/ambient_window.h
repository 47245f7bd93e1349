// The ambient device on SDL: a screen saver's picture in a window its host gives it (an
// XScreenSaver hack's window, the Windows preview) or in a window of its own over every monitor
// (a Windows screen saver running). Not in the device table: only the screen-saver entry points
// choose it, with the place in DeviceSettings::ambient.
#pragma once

#include "device/device_kind.h"
#include "device/device_settings.h"

#include <cstdint>
#include <string>

namespace nubilo::device {

extern const DeviceKind kAmbientWindowDevice;

// The display for a place, at a zoom that fills it in whole cells: the place's size divided by
// zoom (at least 1), rounded down, the zoom raised as far as the display's limits need. Sets
// the screen in settings and settings.zoom; false with a one-line reason.
bool SizeAmbientDisplay(DeviceSettings& settings, int zoom, std::string& error);

}  // namespace nubilo::device
