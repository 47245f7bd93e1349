// Plain versions of the two per-frame kernels, written the obvious way: the fast kernels must
// match them bit for bit. The benchmarks time them as references too.
#pragma once

#include "effect/heat_effect.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace reference {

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

// ColourForHeight per interior cell into the image, then one block copy to the frame.
inline void MapHeatToColour(const cHeatEffect& effect, const Fixed12* field, RGB565* image, RGB565* frame)
{
    const std::size_t gridWidth = effect.mGridWidth;
    const std::size_t w = gridWidth - 2;
    const std::size_t h = effect.mGridHeight - 2;
    RGB565* out = image;
    for (std::size_t r = 1; r <= h; ++r)
        for (std::size_t c = 1; c <= w; ++c) *out++ = effect.ColourForHeight(field[r * gridWidth + c]);
    if (frame != nullptr) std::memcpy(frame, image, w * h * sizeof(RGB565));
}

}  // namespace reference
