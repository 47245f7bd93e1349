#include "platform/current_device.h"

namespace nubilo::platform {
namespace {

// A plain pointer, not state that a reset replaces or whose first use allocates: frames are
// presented from the frame loop, which must not allocate.
DeviceBackend* gDevice = nullptr;

}  // namespace

void SetDeviceBackend(DeviceBackend* backend) { gDevice = backend; }

DeviceBackend& CurrentDevice()
{
    static DeviceBackend none;
    return gDevice != nullptr ? *gDevice : none;
}

}  // namespace nubilo::platform
