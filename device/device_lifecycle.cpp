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
    // The one copy of the run's settings, sized for the display; the device reads them here
    // until it closes.
    DeviceSettings settings;
    std::unique_ptr<DeviceBackend> device;
    VirtualClock clock;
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
        error = settings.given.Name(Setting::Device) + "=" + kind.name + ": " + reason;
        return false;
    }
    const auto divisor = static_cast<std::uint32_t>(n);
    if (SetScreen(settings, width / divisor, height / divisor, reason)) return true;
    error = settings.given.Name(Setting::Screen) + "=desktop";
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
    const DeviceSettings& settings = gAttached.settings;
    const bool asked = !settings.screenshotPath.empty();
    const std::size_t played = OutputLinesPlayed();
    const std::size_t notPlayed = gAttached.scriptOutputs > played ? gAttached.scriptOutputs - played : 0;
    if (platform::OtherInstanceFound()) {
        std::fprintf(stderr, "nubilo: another instance is running and was asked to come to the front; this start "
                             "writes nothing\n");
        if (asked || gAttached.scriptOutputs > 0) host::NoteMissingOutput();
        return;
    }
    if (asked) SaveScreenshot(settings.screenshotPath, settings.given.Name(Setting::Screenshot).c_str());
    if (notPlayed == 0) return;
    const char* why = IsDisplaySupported(platform::DisplayProperties()) ? "the run ended before them"
                                                                        : "the display is not supported";
    std::fprintf(stderr, "nubilo: %zu %s of the input script not written: %s\n", notPlayed,
                 notPlayed == 1 ? "screenshot or capture line" : "screenshot and capture lines", why);
    host::NoteMissingOutput();
}

// Back to nothing attached. The settings are copied from a kept default, not moved from a
// temporary: GCC 12 takes the temporary's strings for uninitialised.
void Forget()
{
    static const DeviceSettings kNoSettings;
    gAttached.attached = false;
    gAttached.device.reset();  // first: it reads the settings until it closes
    gAttached.settings = kNoSettings;
    gAttached.clock = VirtualClock{};
    gAttached.scriptOutputs = 0;
}

}  // namespace

bool AttachDevice(const DeviceSettings& given, std::string& error)
{
    DetachDevice();
    gAttached.settings = given;
    DeviceSettings& settings = gAttached.settings;
    if (settings.device == nullptr) settings.device = &kHeadlessDevice;
    const DeviceKind& kind = *settings.device;
    if (settings.desktopDivisor > 0 && kind.desktopSize != nullptr && !SizeFromDesktop(settings, error)) {
        Forget();
        return false;
    }

    ConfigureDisplay(settings.display);
    ResetWindowSystem();
    std::unique_ptr<DeviceBackend> device = kind.open(settings, error);
    if (!device) {
        // A setting's own error names it already.
        if (!NamesASetting(settings.given, error))
            error = settings.given.Name(Setting::Device) + "=" + kind.name + ": " + error;
        ConfigureDisplay(platform::kDefaultDisplay);
        Forget();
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
    Forget();
}

}  // namespace nubilo::device
