// The frame buffer as a PNG picture: 8-bit RGB, top row first.
#pragma once

#include "platform/gx.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace nubilo::device {

// 5 and 6-bit channels widened by repeating their top bits, so full scale stays full scale.
constexpr std::array<std::uint8_t, 3> ExpandRgb565(std::uint16_t pixel)
{
    const unsigned r = (pixel >> 11) & 0x1F;
    const unsigned g = (pixel >> 5) & 0x3F;
    const unsigned b = pixel & 0x1F;
    return {static_cast<std::uint8_t>((r << 3) | (r >> 2)), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
            static_cast<std::uint8_t>((b << 3) | (b >> 2))};
}

// Writes the display's cxWidth x cyHeight pixels, read from buffer through the display's
// pitches with pixel (0, 0) at origin. False with a one-line reason on failure.
bool WriteDisplayPng(const std::string& path, const GXDisplayProperties& props, std::span<const std::uint8_t> buffer,
                     std::size_t origin, std::string& error);

// The display's current frame buffer.
bool WriteFrameBufferPng(const std::string& path, std::string& error);

}  // namespace nubilo::device
