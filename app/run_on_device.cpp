#include "app/run_on_device.h"

#include "app/frame_target.h"
#include "app/program_resources.h"
#include "app/win_main.h"
#include "device/capture_request.h"
#include "device/device_lifecycle.h"
#include "diag/screen_capture.h"
#include "host/close_signals.h"
#include "host/message_text.h"
#include "host/output_file.h"
#include "platform/win_api.h"

#include <cstdio>

namespace nubilo::app {

int RunOnDevice(const device::DeviceSettings& settings, bool closeSignals, std::string& error)
{
    error.clear();
    RegisterProgramResources();
    JoinEffectToDisplay();
    device::SetCaptureRequestHandler(diag::SaveScreenCapture);
    // First: opening the device may write a file already (the input record), and a file-size
    // limit must meet a failed write there, not a kill.
    if (closeSignals) host::InstallCloseSignals();
    if (!device::AttachDevice(settings, error)) {
        host::PrintProgramError(error);
        return 2;
    }
    static WCHAR commandLine[] = u"";
    const int result = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOW);
    device::DetachDevice();
    // The report and the about box came first; a screenshot or capture that was asked for and
    // not written still makes the run a failure for whoever asked.
    if (result == 0 && host::AnyOutputMissing()) return host::kMissingOutputExitCode;
    return result;
}

}  // namespace nubilo::app
