// The display behind the GX calls: a frame buffer in ordinary memory that every device draws
// into. What a device uses of it is in the device contract; this adds the display's state for
// the platform and tests.
#pragma once

#include "platform/device_backend.h"

#include <cstdint>

namespace nubilo::platform {

bool IsDisplayOpen();
bool IsDisplaySuspended();

// Number of completed GXBeginDraw/GXEndDraw pairs that had a frame buffer.
std::uint64_t PresentedFrameCount();

// Test hook: make GXBeginDraw give no frame buffer, as a busy or suspended display does.
void SetBeginDrawRefused(bool refused);

}  // namespace nubilo::platform
