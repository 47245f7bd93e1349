// The headless device: the memory frame buffer alone, input from a script, message boxes on
// stderr (the contract's default).
#pragma once

#include "device/script_player.h"
#include "platform/device_backend.h"

#include <memory>

namespace nubilo::device {

std::unique_ptr<platform::DeviceBackend> OpenHeadlessDevice(ScriptPlayer script);

}  // namespace nubilo::device
