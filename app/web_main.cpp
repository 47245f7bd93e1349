// The program in a browser tab: device settings from the page's address, then the shared run;
// the page learns how it ended.
#include "app/device_table.h"
#include "app/run_on_device.h"
#include "device/device_settings.h"
#include "device/web/web_device.h"
#include "device/web/web_page.h"

#include <cstdio>
#include <string>

int main()
{
    nubilo::device::DeviceSettings settings;
    std::string error;
    int code = 2;
    if (nubilo::device::web::LoadPageSettings(nubilo::app::DeviceKinds(), settings, error))
        code = nubilo::app::RunOnDevice(settings, false, error);
    else
        std::fprintf(stderr, "nubilo: %s\n", error.c_str());
    nubilo::device::web::EndRun(code, error);
    return code;
}
