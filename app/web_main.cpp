// The program in a browser tab: device settings from the page's address, the web device, then
// the program's entry point, as on the desktop.
#include "app/frame_target.h"
#include "app/program_resources.h"
#include "app/win_main.h"
#include "device/capture_request.h"
#include "device/device_settings.h"
#include "device/web/web_device.h"
#include "device/web/web_page.h"
#include "diag/screen_capture.h"
#include "platform/output_file.h"
#include "platform/win_api.h"

#include <cstdio>
#include <string>

int main()
{
    nubilo::device::DeviceSettings settings;
    std::string error;
    if (!nubilo::device::web::LoadPageSettings(settings, error)) {
        std::fprintf(stderr, "nubilo: %s\n", error.c_str());
        nubilo::device::web::EndRun(2, error);
        return 2;
    }
    nubilo::app::RegisterProgramResources();
    nubilo::app::JoinEffectToDisplay();
    nubilo::device::SetCaptureRequestHandler(nubilo::diag::SaveScreenCapture);
    nubilo::device::web::StartWebDevice(settings);
    static WCHAR commandLine[] = u"";
    const int result = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOW);
    nubilo::device::web::StopWebDevice();
    // As on the desktop: an output that was asked for and not written fails the run.
    const int code = result == 0 && nubilo::platform::AnyOutputMissing() ? nubilo::platform::kMissingOutputExitCode : result;
    nubilo::device::web::EndRun(code, "");
    return code;
}
