#include "device/device_lifecycle.h"

#include "device/script_player.h"
#include "device/virtual_clock.h"
#include "platform/device_backend.h"
#include "platform/display_support.h"
#include "host/output_file.h"

#include <cstdio>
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
    std::size_t scriptOutputs = 0;  // screenshot and capture lines in the script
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

// The outputs the run was asked for and did not reach are missing: one line says which and
// why, and the exit code says so. A start that found another instance running writes nothing
// at all (its screenshot would show a display it never drew on) and says that instead.
void WriteScreenshotAndTellWhatIsMissing()
{
    const bool asked = !gAttached.screenshotPath.empty();
    const std::size_t played = OutputLinesPlayed();
    const std::size_t notPlayed = gAttached.scriptOutputs > played ? gAttached.scriptOutputs - played : 0;
    if (platform::OtherInstanceFound()) {
        std::fprintf(stderr, "nubilo: another instance is running and was asked to come to the front; this start "
                             "writes nothing\n");
        if (asked || gAttached.scriptOutputs > 0) host::NoteMissingOutput();
        return;
    }
    if (asked) SaveScreenshot(gAttached.screenshotPath, gAttached.screenshotName.c_str());
    if (notPlayed == 0) return;
    const char* why = IsDisplaySupported(platform::DisplayProperties()) ? "the run ended before them"
                                                                        : "the display is not supported";
    std::fprintf(stderr, "nubilo: %zu %s of the input script not written: %s\n", notPlayed,
                 notPlayed == 1 ? "screenshot or capture line" : "screenshot and capture lines", why);
    host::NoteMissingOutput();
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
    gAttached.scriptOutputs = OutputLines(settings.script);
    ResetOutputLinesPlayed();
    gAttached.attached = true;
    return true;
}

void DetachDevice()
{
    if (!gAttached.attached) return;
    WriteScreenshotAndTellWhatIsMissing();
    ResetWindowSystem();
    SetDeviceBackend(nullptr);
    gAttached.device.reset();
    SetCounterSource(nullptr);
    ConfigureDisplay(platform::kDefaultDisplay);
    gAttached = Attached{};
}

}  // namespace nubilo::device
