// Settings of the device the program runs on, taken from the environment (NUBILO_*): they
// describe the device, not the program, which is configured only by its configuration file.
#pragma once

#include "device/compact_script.h"
#include "platform/device_backend.h"

#include <string>
#include <vector>

namespace nubilo::device {

enum class DeviceKind { Headless, Window };
enum class ClockKind { Virtual, Real };

struct DeviceSettings {
    DeviceKind device = DeviceKind::Headless;     // NUBILO_DEVICE; default: window where a display server is reachable
    GXDisplayProperties display = platform::kDefaultDisplay;  // NUBILO_SCREEN, NUBILO_PIXEL_FORMAT
    int zoom = 0;                                 // NUBILO_ZOOM; 0 = the largest that fits the screen
    ClockKind clock = ClockKind::Virtual;         // NUBILO_CLOCK; default virtual headless, real in a window
    std::string inputScript;                      // NUBILO_INPUT; empty = built-in demo (headless only)
    InputScript script;                          // the parsed NUBILO_INPUT
    std::string screenshotPath;                   // NUBILO_SCREENSHOT; empty = none
    int desktopDivisor = 0;                       // NUBILO_SCREEN=desktop/N: N; 0 = a size in pixels
    std::string pixelFormat = "rgb565";           // NUBILO_PIXEL_FORMAT as given, for ResizeDisplay
    bool fullScreen = false;                      // NUBILO_FULLSCREEN=1
    std::string recordPath;                       // NUBILO_RECORD; empty = none
};

// NUBILO_SCREEN=desktop/N: the display becomes the desktop's size divided by N (window device).
// Sets the size and the pitches that follow from it; false with a one-line reason when the
// result is no display the settings allow.
bool ResizeDisplay(DeviceSettings& settings, std::uint32_t desktopWidth, std::uint32_t desktopHeight,
                   std::string& error);

// Limits of NUBILO_SCREEN and NUBILO_PIXEL_FORMAT's pitch.
inline constexpr std::uint32_t kMaxScreenSide = 8192;
inline constexpr std::uint64_t kMaxScreenPixels = 33'177'600;
inline constexpr std::uint64_t kMaxRowPitch = 65'536;
inline constexpr std::uint64_t kMaxFrameBufferBytes = 256ull << 20;
inline constexpr int kMaxZoom = 16;

// Reads the settings through getenv-like lookup; empty values count as unset. On a bad value
// returns false and sets error to one line naming the setting and the value. probe decides the
// default device where a display server is named (the window device's asks SDL whether a video
// driver opens).
using EnvLookup = const char* (*)(const char* name);
using WindowProbe = bool (*)();
bool LoadDeviceSettings(EnvLookup lookup, DeviceSettings& settings, std::string& error, WindowProbe probe);

}  // namespace nubilo::device
