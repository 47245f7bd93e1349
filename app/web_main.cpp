// The program in a browser tab: device settings from the page's address, then the shared run;
// the page learns how it ended. The page's Run again, and a run the page stopped for a new
// viewport, start another run (nubilo_run_again): the settings read again, so that a display the
// page chose is the one the viewport now holds.
#include "app/device_table.h"
#include "app/run_on_device.h"
#include "device/device_settings.h"
#include "device/web/web_device.h"
#include "device/web/web_page.h"
#include "effect/heat_effect.h"
#include "host/message_text.h"
#include "host/output_file.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

namespace {

int LoadSettingsAndRun()
{
    nubilo::device::DeviceSettings settings;
    std::string error;
    if (!nubilo::device::web::LoadPageSettings(nubilo::app::DeviceKinds(), settings, error)) {
        nubilo::host::PrintProgramError(error);
        nubilo::device::web::EndRun(2, error);
        return 2;
    }
    const int code = nubilo::app::RunOnDevice(settings, false, error);
    nubilo::device::web::EndRun(code, error);
    return code;
}

}  // namespace

// A fresh effect and no outputs missing yet, so the run starts as the first did.
extern "C" EMSCRIPTEN_KEEPALIVE int nubilo_run_again()
{
    gHeatEffect = cHeatEffect{};
    nubilo::host::ResetMissingOutputs();
    return LoadSettingsAndRun();
}

int main() { return LoadSettingsAndRun(); }
