/*
 * Reports that no window device can be opened: callers get a null pointer and a one-line reason.
 */
#include "platform/window_device.h"

namespace nubilo::platform {

bool CanOpenWindowDevice() { return false; }

std::unique_ptr<DeviceBackend> OpenWindowDevice(const DeviceSettings&, std::optional<ScriptPlayer>, std::string& error)
{
    error = "the window device is not built in yet";
    return nullptr;
}

}  // namespace nubilo::platform
