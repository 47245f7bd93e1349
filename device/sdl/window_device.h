// The window device: the frame buffer shown in an SDL window at an integer zoom, the mouse as
// the pen, keys, focus and closing as the window's messages.
#pragma once

#include "device/script_player.h"
#include "platform/device_backend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nubilo::device {

// What the window device takes from the device settings.
struct WindowOptions {
    int zoom = 0;             // 0 = the largest that fits the screen
    int maxZoom = 1;          // the largest zoom the window takes on its own
    bool fullScreen = false;
    bool realClock = true;    // steps wait for their time; on the virtual clock they never do
    std::string recordPath;   // empty = no recording
};

// True when SDL can open a video driver here (a display server answers).
bool CanOpenWindowDevice();

// The size of the first monitor's desktop, for NUBILO_SCREEN=desktop; false with a reason.
bool DesktopSize(std::uint32_t& width, std::uint32_t& height, std::string& error);

// Opens the video system; the window comes with CreateWindowExW. A script, when given, is
// played as on the headless device. nullptr with a reason when no window can be opened.
std::unique_ptr<platform::DeviceBackend> OpenWindowDevice(const WindowOptions& options, std::optional<ScriptPlayer> script,
                                                          std::string& error);

}  // namespace nubilo::device
