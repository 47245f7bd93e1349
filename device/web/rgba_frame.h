// The frame buffer as the canvas takes it: RGBA bytes, top row first, alpha opaque.
#pragma once

#include <cstdint>

namespace nubilo::device::web {

// Writes width x height RGB565 pixels, read from rows (pixel (0, 0), rows pitch bytes apart),
// as opaque RGBA into rgba.
void ToRgba(const std::uint8_t* rows, int pitch, int width, int height, std::uint8_t* rgba);

}  // namespace nubilo::device::web
