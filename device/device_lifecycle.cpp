#include "device/device_lifecycle.h"

#include "device/script_player.h"
#include "device/virtual_clock.h"
#include "platform/device_backend.h"

#include <memory>

namespace nubilo::device {

using platform::ConfigureDisplay;
using platform::DeviceBackend;
using platform::ResetWindowSystem;
using platform::SetCounterSource;
using platform::SetDeviceBackend;

namespace {

struct Attached {
    bool attached = false;
    std::unique_ptr<DeviceBackend> device;
    VirtualClock clock;
    std::string screenshotPath;
    std::string screenshotName;
};

Attached gAttached;

// NUBILO_SCREEN=desktop/N: the desktop's size divided by N, known once the device looks.
bool SizeFromDesktop(DeviceSettings& settings, std::string& error)
{
    const DeviceKind& kind = *settings.device;
    const int n = settings.desktopDivisor;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string reason;
    if (!kind.desktopSize(width, height, reason)) {
        error = std::string("NUBILO_DEVICE=") + kind.name + ": " + reason;
        return false;
    }
    const auto divisor = static_cast<std::uint32_t>(n);
    if (SetScreen(settings, width / divisor, height / divisor, reason)) return true;
    error = "NUBILO_SCREEN=desktop";
    if (n > 1) error.append("/").append(std::to_string(n));
    error.append(": the desktop is ").append(std::to_string(width)).append("x").append(std::to_string(height));
    error.append(" pixels; ").append(reason);
    return false;
}

}  // namespace

bool AttachDevice(const DeviceSettings& given, std::string& error)
{
    DetachDevice();
    DeviceSettings settings = given;
    if (settings.device == nullptr) settings.device = &kHeadlessDevice;
    const DeviceKind& kind = *settings.device;
    if (settings.desktopDivisor > 0 && kind.desktopSize != nullptr && !SizeFromDesktop(settings, error)) return false;

    ConfigureDisplay(settings.display);
    ResetWindowSystem();
    std::unique_ptr<DeviceBackend> device = kind.open(settings, error);
    if (!device) {
        // A setting's own error names it already.
        if (error.rfind("NUBILO_", 0) != 0) error = std::string("NUBILO_DEVICE=") + kind.name + ": " + error;
        ConfigureDisplay(platform::kDefaultDisplay);
        return false;
    }
    if (settings.clock == ClockKind::Virtual) {
        gAttached.clock = VirtualClock{};
        SetCounterSource(&gAttached.clock);
    } else {
        SetCounterSource(device->RealClock());
    }
    SetDeviceBackend(device.get());
    gAttached.device = std::move(device);
    gAttached.screenshotPath = settings.screenshotPath;
    gAttached.screenshotName = settings.screenshotName;
    gAttached.attached = true;
    return true;
}

void DetachDevice()
{
    if (!gAttached.attached) return;
    if (!gAttached.screenshotPath.empty()) SaveScreenshot(gAttached.screenshotPath, gAttached.screenshotName.c_str());
    ResetWindowSystem();
    SetDeviceBackend(nullptr);
    gAttached.device.reset();
    SetCounterSource(nullptr);
    ConfigureDisplay(platform::kDefaultDisplay);
    gAttached = Attached{};
}

}  // namespace nubilo::device
