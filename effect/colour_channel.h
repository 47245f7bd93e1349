// Colour fractions (0 to 1 of full red, green, blue) as RGB565, for the palette and the button.
#pragma once

#include "effect/palette.h"

#include <cstdint>

namespace nubilo::effect {

// A fraction as a channel value of fullScale steps, truncated toward zero. Fractions arrive
// within 0..1; anything else (NaN, huge, negative) is held where the conversion to unsigned is
// defined.
inline std::uint32_t FractionToChannel(float fraction, float fullScale)
{
    const float scaled = fraction * fullScale;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(scaled);
}

// 31 steps of red and blue, 63 of green, combined unmasked and cut to 16 bits.
inline RGB565 ColourFromFractions(float r, float g, float b)
{
    const std::uint32_t red = FractionToChannel(r, 31.0f);
    const std::uint32_t green = FractionToChannel(g, 63.0f);
    const std::uint32_t blue = FractionToChannel(b, 31.0f);
    return static_cast<RGB565>((red << 11) | (green << 5) | blue);
}

}  // namespace nubilo::effect
