// The devices this build runs on, by NUBILO_DEVICE's name.
#pragma once

#include "device/device_kind.h"

namespace nubilo::app {

device::DeviceTable DeviceKinds();

}  // namespace nubilo::app
