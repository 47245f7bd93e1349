// The headless device: the memory frame buffer alone, input from a script (the built-in demo
// when none is given), message boxes on stderr (the contract's default). On the real clock a
// pass with nothing to do waits until the next step is due, as the window device does, instead
// of spinning a core; a close signal ends the wait at once.
#pragma once

#include "device/device_kind.h"

namespace nubilo::device {

extern const DeviceKind kHeadlessDevice;

}  // namespace nubilo::device
