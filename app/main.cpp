// The program on the desktop: device settings from the environment, then the shared run.
#include "app/device_table.h"
#include "app/run_on_device.h"
#include "device/device_settings.h"
#include "platform/module_path.h"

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
    if (!nubilo::device::LoadDeviceSettings(environment, nubilo::app::DeviceKinds(), settings, error)) {
        std::fprintf(stderr, "nubilo: %s\n", error.c_str());
        return 2;
    }
    return nubilo::app::RunOnDevice(settings, true, error);
}
