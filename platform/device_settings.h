// Settings of the device the program runs on, taken from the environment (NUBILO_*): they
// describe the device, not the program, which is configured only by its configuration file.
#pragma once

#include "platform/gx.h"

#include <string>

namespace nubilo::platform {

enum class DeviceKind { Headless, Window };
enum class ClockKind { Virtual, Real };

struct DeviceSettings {
    DeviceKind device = DeviceKind::Headless;     // NUBILO_DEVICE; default: window where a display server is reachable
    GXDisplayProperties display{240, 320, 2, 480, 16, kfDirect | kfDirect565};  // NUBILO_SCREEN, NUBILO_PIXEL_FORMAT
    int zoom = 0;                                 // NUBILO_ZOOM; 0 = the largest that fits the screen
    ClockKind clock = ClockKind::Virtual;         // NUBILO_CLOCK (headless only)
    std::string inputScript;                      // NUBILO_INPUT; empty = built-in demo (headless only)
    std::string screenshotPath;                   // NUBILO_SCREENSHOT; empty = none
};

// Reads the settings through getenv-like lookup. On a bad value returns false and sets error
// to one line naming the setting and the value.
using EnvLookup = const char* (*)(const char* name);
bool LoadDeviceSettings(EnvLookup lookup, DeviceSettings& settings, std::string& error);

}  // namespace nubilo::platform
