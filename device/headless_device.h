// The headless device: the memory frame buffer alone, input from a script, message boxes on
// stderr (the contract's default). On the real clock a pass with nothing to do waits until the
// next step is due, as the window device does, instead of spinning a core; a close signal
// ends the wait at once.
#pragma once

#include "device/script_player.h"
#include "platform/device_backend.h"

#include <memory>

namespace nubilo::device {

std::unique_ptr<platform::DeviceBackend> OpenHeadlessDevice(ScriptPlayer script, bool realClock = false);

}  // namespace nubilo::device
