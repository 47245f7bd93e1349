// The display behind the GX calls: a frame buffer in ordinary memory that every device draws
// into. What a device uses of it is in the device contract; this adds the display's state for
// the platform and tests.
#pragma once

#include "platform/device_backend.h"

#include <cstdint>

namespace nubilo::platform {

bool IsDisplayOpen();
bool IsDisplaySuspended();

// The address the next GXBeginDraw would give, or null when it would give none. Lets the effect
// map its field into the frame buffer while it filters, ahead of the draw that follows at once.
void* FrameBufferForNextDraw();

// Number of completed GXBeginDraw/GXEndDraw pairs that had a frame buffer.
std::uint64_t PresentedFrameCount();

// Around device work that may draw (a screen capture), so that its GXEndDraw is not counted
// as one of the program's frames.
void BeginDeviceWork();
void EndDeviceWork();

// Test hook: make GXBeginDraw give no frame buffer, as a busy or suspended display does.
void SetBeginDrawRefused(bool refused);

}  // namespace nubilo::platform
