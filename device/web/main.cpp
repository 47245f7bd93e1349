// The program in a browser tab: device settings from the page's address, the web device, then
// the program's entry point, as on the desktop.
#include "app/resources.h"
#include "app/win_main.h"
#include "device/web/web_device.h"
#include "device/web/web_page.h"
#include "diag/screen_capture.h"
#include "platform/capture_request.h"
#include "platform/device_settings.h"
#include "platform/win_api.h"

#include <cstdio>
#include <string>

int main()
{
    nubilo::platform::DeviceSettings settings;
    std::string error;
    if (!nubilo::device::web::LoadPageSettings(settings, error)) {
        std::fprintf(stderr, "nubilo: %s\n", error.c_str());
        nubilo::device::web::EndRun(2, error);
        return 2;
    }
    RegisterProgramResources();
    nubilo::platform::SetCaptureRequestHandler(SaveScreenCapture);
    nubilo::device::web::StartWebDevice(settings);
    static WCHAR commandLine[] = u"";
    const int result = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOW);
    nubilo::device::web::StopWebDevice();
    nubilo::device::web::EndRun(result, "");
    return result;
}
