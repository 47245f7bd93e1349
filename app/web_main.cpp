// The program in a browser tab: device settings from the page's address, then the shared run;
// the page learns how it ended. The page's Run again starts another run with the same settings
// (nubilo_run_again).
#include "app/device_table.h"
#include "app/run_on_device.h"
#include "device/device_settings.h"
#include "device/web/web_device.h"
#include "device/web/web_page.h"
#include "effect/heat_effect.h"
#include "host/output_file.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

namespace {

nubilo::device::DeviceSettings gSettings;

int RunAndReport()
{
    std::string error;
    const int code = nubilo::app::RunOnDevice(gSettings, false, error);
    nubilo::device::web::EndRun(code, error);
    return code;
}

}  // namespace

// A fresh effect and no outputs missing yet, so the run starts as the first did.
extern "C" EMSCRIPTEN_KEEPALIVE int nubilo_run_again()
{
    gHeatEffect = cHeatEffect{};
    nubilo::host::ResetMissingOutputs();
    return RunAndReport();
}

int main()
{
    std::string error;
    if (!nubilo::device::web::LoadPageSettings(nubilo::app::DeviceKinds(), gSettings, error)) {
        std::fprintf(stderr, "nubilo: %s\n", error.c_str());
        nubilo::device::web::EndRun(2, error);
        return 2;
    }
    return RunAndReport();
}
