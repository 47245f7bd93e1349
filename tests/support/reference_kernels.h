// Plain versions of the two per-frame kernels, written the obvious way: the fast kernels must
// match them bit for bit. The benchmarks time them as references too.
#pragma once

#include "effect/heat_effect.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nubilo::test::reference {

// Nine loads per interior cell; the sum wraps in 32 bits like the real filter's.
inline void FilterHeatField(const Fixed12* src, Fixed12* dst, std::uint32_t width, std::uint32_t height)
{
    const std::size_t w = width;
    for (std::size_t r = 0; r < height; ++r) {
        for (std::size_t c = 0; c < w; ++c) {
            if (r == 0 || c == 0 || r + 1 >= height || c + 1 >= w) {
                dst[r * w + c] = 0;
                continue;
            }
            std::uint32_t sum = 0;
            for (std::size_t dr = 0; dr < 3; ++dr)
                for (std::size_t dc = 0; dc < 3; ++dc)
                    sum += static_cast<std::uint32_t>(src[(r + dr - 1) * w + (c + dc - 1)]);
            dst[r * w + c] = (static_cast<std::int32_t>(sum) >> 5) * 3;
        }
    }
}

// The palette entry for one cell: above 1.0 the last entry, negative heat the first, otherwise
// the low 32 bits of heat x 127 shifted right by 12.
inline RGB565 ColourFor(const RGB565* palette, Fixed12 heat)
{
    if (heat > 4096) return palette[255];
    if (heat < 0) return palette[0];
    return palette[(static_cast<std::uint32_t>(heat) * 127u) >> 12];
}

// One colour per interior cell, row by row, into out.
inline void MapHeatToColour(const Fixed12* field, std::uint32_t gridWidth, std::uint32_t gridHeight,
                            const RGB565* palette, RGB565* out)
{
    for (std::size_t r = 1; r + 1 < gridHeight; ++r)
        for (std::size_t c = 1; c + 1 < gridWidth; ++c) *out++ = ColourFor(palette, field[r * gridWidth + c]);
}

// The frame as first written: the colours into the image, then one block copy to the frame.
inline void MapHeatToColour(const cHeatEffect& effect, const Fixed12* field, RGB565* image, RGB565* frame)
{
    MapHeatToColour(field, effect.mGridWidth, effect.mGridHeight, effect.mPalette, image);
    const std::size_t pixels = std::size_t{effect.mGridWidth - 2} * (effect.mGridHeight - 2);
    if (frame != nullptr) std::memcpy(frame, image, pixels * sizeof(RGB565));
}

}  // namespace nubilo::test::reference
