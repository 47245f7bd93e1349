// Settings of the device the program runs on, from the environment (NUBILO_*), the command line
// or the page's address (device/setting_table.h lists them): they describe the device, not the
// program, which is configured only by its configuration file.
#pragma once

#include "device/compact_script.h"
#include "device/device_kind.h"
#include "device/headless_device.h"
#include "device/setting_values.h"
#include "platform/device_backend.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nubilo::device {

// NUBILO_PIXEL_FORMAT as parsed: the pitches follow from it and the screen's size.
struct PixelFormat {
    std::uint32_t bytes = 2;  // a pixel's bytes
    std::uint32_t flags = kfDirect | kfDirect565;
    bool landscape = false;
    bool pitchGiven = false;
    std::uint64_t pitch = 0;  // pitch=N, when given; else rows are packed
    std::string text = "rgb565";  // as given, for messages
};

// An ambient run's place (a screen saver's), set by its entry point, never by a NUBILO_* setting.
struct AmbientPlace {
    bool fullScreen = true;         // every monitor; else the host window below
    std::uintptr_t hostWindow = 0;  // an X window (0: the root) or the preview window's handle
    void (*end)(bool resized) = nullptr;  // device/ambient_device.h's AmbientEnd
    CompactScript pen;                    // the pen's path, played in a loop (device/ambient_script.h)
};

struct DeviceSettings {
    const DeviceKind* device = &kHeadlessDevice;  // NUBILO_DEVICE; default: the table's preferred or first
    GXDisplayProperties display = platform::kDefaultDisplay;  // NUBILO_SCREEN, NUBILO_PIXEL_FORMAT
    int zoom = 0;                                 // NUBILO_ZOOM; 0 = the largest that fits the screen
    ClockKind clock = ClockKind::Virtual;         // NUBILO_CLOCK; default: the device's
    std::string inputPath;                        // NUBILO_INPUT: the script file; empty = built-in demo (headless only)
    CompactScript script;                           // the commands of NUBILO_INPUT, parsed
    std::string screenshotPath;                   // NUBILO_SCREENSHOT; empty = none
    PixelFormat pixelFormat;                      // NUBILO_PIXEL_FORMAT, which display's pitches follow
    int desktopDivisor = 0;                       // NUBILO_SCREEN=desktop/N: N; 0 = a size in pixels
    bool fullScreen = false;                      // NUBILO_FULLSCREEN=1
    std::string recordPath;                       // NUBILO_RECORD; empty = none
    bool verbose = false;                         // NUBILO_VERBOSE=1: also what is no news
    SettingValues given;                          // as given, and the names messages call them by
    // Where the window's last size, place and full-screen state are kept from run to run (a
    // start with --state-dir); empty = not kept.
    std::string windowStatePath;
    AmbientPlace ambient;                         // the ambient device's alone
};

// windowStatePath's file in the state folder.
inline constexpr const char* kWindowMemoryName = "window.txt";

// The display becomes width x height pixels, the format's pitches following the new size
// (pitch=N, landscape stay as given); false with a one-line reason when NUBILO_SCREEN could not
// have named that size or the format's pitch no longer fits it.
bool SetScreen(DeviceSettings& settings, std::uint32_t width, std::uint32_t height, std::string& error);

// Limits of NUBILO_SCREEN and NUBILO_PIXEL_FORMAT's pitch.
inline constexpr std::uint32_t kMaxScreenSide = 8192;
inline constexpr std::uint64_t kMaxScreenPixels = 33'177'600;
inline constexpr std::uint64_t kMaxRowPitch = 65'536;
inline constexpr std::uint64_t kMaxFrameBufferBytes = 256ull << 20;
inline constexpr int kMaxZoom = 16;
// The largest input script read (NUBILO_INPUT, the page's input=).
inline constexpr std::size_t kMaxScriptBytes = 64u << 20;

// Checks and parses the settings given; an empty value means the default. The device setting
// names one of the table's kinds; where none is named, the kinds' probes read environment. On a
// bad value returns false and sets error to one line naming the setting as it was given and
// the value.
bool LoadDeviceSettings(const SettingValues& given, EnvLookup environment, DeviceTable devices, DeviceSettings& settings,
                        std::string& error);

// The same, with every setting from the environment.
bool LoadDeviceSettings(EnvLookup lookup, DeviceTable devices, DeviceSettings& settings, std::string& error);

}  // namespace nubilo::device
