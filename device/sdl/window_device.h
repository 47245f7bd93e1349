// The window device: the frame buffer shown in an SDL window at an integer zoom, the mouse as
// the pen, keys, focus and closing as the window's messages.
#pragma once

#include "device/device_settings.h"
#include "platform/device_backend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nubilo::device {

// SDL's video starts once a run: the first of these three starts it, and it stays up for the
// others until the device closes.

// True when SDL can open a video driver here (a display server answers).
bool CanOpenWindowDevice();

// The size of the first monitor's desktop, for NUBILO_SCREEN=desktop; false with a reason.
bool DesktopSize(std::uint32_t& width, std::uint32_t& height, std::string& error);

// Opens the device for settings, which stay where they are until it closes; the window comes
// with CreateWindowExW. A script, when given, is played as on the headless device. nullptr
// with a reason when no window can be opened.
std::unique_ptr<platform::DeviceBackend> OpenWindowDevice(const DeviceSettings& settings, std::string& error);

}  // namespace nubilo::device
