// The display behind the GX calls: a frame buffer in ordinary memory. Both devices draw into it;
// the window device presents it on GXEndDraw through the present hook.
#pragma once

#include "platform/gx.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace nubilo::platform {

// Replaces the display's properties and allocates a cleared frame buffer for them.
// Closes the display if it was open. Called by start-up and by tests.
void ConfigureDisplay(const GXDisplayProperties& props);

const GXDisplayProperties& DisplayProperties();

// The frame buffer's bytes, pixel (0, 0) first for a display with positive pitches.
std::span<const std::uint8_t> FrameBufferBytes();

// Byte offset of pixel (0, 0) in FrameBufferBytes(): 0 unless a pitch is negative.
std::size_t FrameBufferOrigin();

bool IsDisplayOpen();
bool IsDisplaySuspended();

// Number of completed GXBeginDraw/GXEndDraw pairs that had a frame buffer.
std::uint64_t PresentedFrameCount();

// Called inside GXEndDraw after a frame was drawn; the window device shows the buffer from here.
using PresentHook = void (*)(void* context);
void SetPresentHook(PresentHook hook, void* context);

// Test hook: make GXBeginDraw give no frame buffer, as a busy or suspended display does.
void SetBeginDrawRefused(bool refused);

}  // namespace nubilo::platform
