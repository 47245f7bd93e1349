// Sets up the device this run is on, then hands over to the program's entry point.
#include "app/program_resources.h"
#include "app/win_main.h"
#include "device/capture_request.h"
#include "device/device.h"
#include "device/device_settings.h"
#include "diag/screen_capture.h"
#include "platform/win_api.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main()
{
    nubilo::device::DeviceSettings settings;
    std::string error;
    const auto environment = [](const char* name) -> const char* { return std::getenv(name); };
    if (!nubilo::device::LoadDeviceSettings(environment, settings, error)) {
        std::fprintf(stderr, "nubilo: %s\n", error.c_str());
        return 2;
    }
    RegisterProgramResources();
    nubilo::device::SetCaptureRequestHandler(SaveScreenCapture);
    if (!nubilo::device::StartDevice(settings, error)) {
        std::fprintf(stderr, "nubilo: %s\n", error.c_str());
        return 2;
    }
    static WCHAR commandLine[] = u"";
    const int result = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOW);
    nubilo::device::StopDevice();
    return result;
}
