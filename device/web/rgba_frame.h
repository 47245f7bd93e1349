// The frame buffer as the canvas takes it: RGBA bytes, top row first, alpha opaque.
#pragma once

#include "platform/gx.h"

#include <cstdint>

namespace nubilo::device::web {

// True for the displays that are shown: packed 16-bit rows (RGB565 or RGB555).
bool IsShowable(const GXDisplayProperties& props);

// Writes cxWidth x cyHeight pixels of a showable display, read from rows (pixel (0, 0), rows
// cbyPitch bytes apart), as opaque RGBA into rgba.
void ToRgba(const GXDisplayProperties& props, const std::uint8_t* rows, std::uint8_t* rgba);

}  // namespace nubilo::device::web
