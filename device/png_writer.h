// The frame buffer as a PNG picture: 8-bit RGB, top row first.
#pragma once

#include "platform/gx.h"

#include <cstdint>
#include <span>
#include <string>

namespace nubilo::device {

// Writes the display's cxWidth x cyHeight pixels, read from buffer through the display's
// pitches with pixel (0, 0) at origin. False with a one-line reason on failure.
bool WriteDisplayPng(const std::string& path, const GXDisplayProperties& props, std::span<const std::uint8_t> buffer,
                     std::size_t origin, std::string& error);

// The display's current frame buffer.
bool WriteFrameBufferPng(const std::string& path, std::string& error);

}  // namespace nubilo::device
