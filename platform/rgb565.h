// RGB565 pixels widened to 8 bits a channel, the one way every picture of the display does it:
// the window and the page, PNG screenshots and TGA captures. Each channel is its value x 255 /
// its maximum, rounded down, so full scale is 255 (full green too), 0 stays 0, and the channel's
// own bits stay the top bits of the result (a picture gives its RGB565 frame back exactly).
#pragma once

#include <cstdint>

namespace nubilo::platform {

// value x 255 / 31 and value x 255 / 63 by a multiply and a shift, which vectorise where a
// division does not; the same results, as checked below for every value.
constexpr std::uint32_t Widen5(std::uint32_t value) { return (value * 1053) >> 7; }
constexpr std::uint32_t Widen6(std::uint32_t value) { return (value * 4145) >> 10; }

struct Rgb888 {
    std::uint8_t r, g, b;
};

constexpr Rgb888 WidenRgb565(std::uint16_t pixel)
{
    return {static_cast<std::uint8_t>(Widen5((pixel >> 11) & 0x1Fu)),
            static_cast<std::uint8_t>(Widen6((pixel >> 5) & 0x3Fu)), static_cast<std::uint8_t>(Widen5(pixel & 0x1Fu))};
}

namespace rgb565_check {

constexpr bool SameAsTheDivision()
{
    for (std::uint32_t v = 0; v < 32; ++v)
        if (Widen5(v) != v * 255 / 31) return false;
    for (std::uint32_t v = 0; v < 64; ++v)
        if (Widen6(v) != v * 255 / 63) return false;
    return true;
}
static_assert(SameAsTheDivision());

}  // namespace rgb565_check

}  // namespace nubilo::platform
