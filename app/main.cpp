// Sets up the device this run is on, then hands over to the program's entry point.
#include "app/frame_target.h"
#include "app/program_resources.h"
#include "app/win_main.h"
#include "device/capture_request.h"
#include "device/sdl/device.h"
#include "device/device_settings.h"
#include "diag/screen_capture.h"
#include "platform/close_signals.h"
#include "platform/module_path.h"
#include "platform/output_file.h"
#include "platform/win_api.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main()
{
    // Taken before anything else, so the version and the configuration are the running
    // program's own even if its file is replaced or deleted while it runs.
    (void)nubilo::platform::ModulePathBytes();
    nubilo::device::DeviceSettings settings;
    std::string error;
    const auto environment = [](const char* name) -> const char* { return std::getenv(name); };
    if (!nubilo::device::LoadDeviceSettings(environment, settings, error)) {
        std::fprintf(stderr, "nubilo: %s\n", error.c_str());
        return 2;
    }
    nubilo::app::RegisterProgramResources();
    nubilo::app::JoinEffectToDisplay();
    nubilo::device::SetCaptureRequestHandler(nubilo::diag::SaveScreenCapture);
    if (!nubilo::device::StartDevice(settings, error)) {
        std::fprintf(stderr, "nubilo: %s\n", error.c_str());
        return 2;
    }
    nubilo::platform::InstallCloseSignals();
    static WCHAR commandLine[] = u"";
    const int result = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOW);
    nubilo::device::StopDevice();
    // The report and the about box came first; a screenshot or capture that was asked for and
    // not written still makes the run a failure for whoever asked.
    if (result == 0 && nubilo::platform::AnyOutputMissing()) return nubilo::platform::kMissingOutputExitCode;
    return result;
}
