/*
 * Keeps at most one device in gRunning, which owns the backend and the virtual clock while the
 * platform layer is handed plain pointers to both. StartDevice sets up display and clock first,
 * opens a window or headless backend, and installs it last; StopDevice withdraws those pointers as
 * it tears the state down.
 */
#include "device/sdl/device.h"

#include "device/headless_device.h"
#include "device/script_player.h"
#include "device/virtual_clock.h"
#include "device/sdl/window_device.h"
#include "platform/device_backend.h"

#include <memory>
#include <optional>

namespace nubilo::device {

using platform::ConfigureDisplay;
using platform::DeviceBackend;
using platform::ResetWindowSystem;
using platform::SetCounterSource;
using platform::SetDeviceBackend;

namespace {

struct Running {
    bool started = false;
    std::unique_ptr<DeviceBackend> device;
    VirtualClock clock;
    std::string screenshotPath;
};

Running gRunning;

}  // namespace

bool LoadDeviceSettings(EnvLookup lookup, DeviceSettings& settings, std::string& error)
{
    // The fourth argument selects the overload that takes a probe, so this does not call itself.
    return LoadDeviceSettings(lookup, settings, error, &CanOpenWindowDevice);
}

bool StartDevice(const DeviceSettings& settings, std::string& error)
{
    StopDevice();
    ConfigureDisplay(settings.display);
    ResetWindowSystem();
    if (settings.clock == ClockKind::Virtual) {
        gRunning.clock = VirtualClock{};
        SetCounterSource(&gRunning.clock);
    } else {
        SetCounterSource(nullptr);
    }

    // A named script without any lines still counts as scripted, so a headless run does not fall
    // back to the demo.
    const bool scripted = !settings.inputScript.empty() || !settings.script.empty();
    if (settings.device == DeviceKind::Window) {
        DeviceSettings resolved = settings;
        if (settings.desktopDivisor > 0) {
            // The display is as large as the desktop (divided by N), known once SDL looks.
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            const bool sized = DesktopSize(width, height, error);
            if (!sized) error = "NUBILO_DEVICE=window: " + error;
            if (!sized || !ResizeDisplay(resolved, width, height, error)) {
                SetCounterSource(nullptr);
                return false;
            }
            // Must precede OpenWindowDevice, which reads the display's size to choose the zoom and
            // to head the recording.
            ConfigureDisplay(resolved.display);
        }
        std::optional<ScriptPlayer> player;
        // Left empty without a script: a window then takes its input from the user alone and shows
        // real message boxes.
        if (scripted) player.emplace(settings.script);
        gRunning.device = OpenWindowDevice(resolved, std::move(player), error);
        if (!gRunning.device) {
            // A setting's own error names it already.
            if (error.rfind("NUBILO_", 0) != 0) error = "NUBILO_DEVICE=window: " + error;
            // started is still false, so StopDevice would return early; the clock has to be put
            // back here.
            SetCounterSource(nullptr);
            return false;
        }
    } else {
        gRunning.device = OpenHeadlessDevice(
            ScriptPlayer(scripted ? settings.script : DemoScript(settings.display.cxWidth, settings.display.cyHeight)),
            settings.clock == ClockKind::Real);
    }
    SetDeviceBackend(gRunning.device.get());
    gRunning.screenshotPath = settings.screenshotPath;
    gRunning.started = true;
    return true;
}

void StopDevice()
{
    if (!gRunning.started) return;
    if (!gRunning.screenshotPath.empty()) SaveScreenshot(gRunning.screenshotPath, "NUBILO_SCREENSHOT");
    ResetWindowSystem();
    // Withdrawn before the reset destroys the backend it points to.
    SetDeviceBackend(nullptr);
    gRunning.device.reset();
    SetCounterSource(nullptr);
    // Clears started too, so a second stop does nothing.
    gRunning = Running{};
}

}  // namespace nubilo::device
