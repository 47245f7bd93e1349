#include "effect/heat_field_filter.h"

#include <cstddef>
#include <cstring>

namespace {

// Sums of three vertically adjacent cells for one row, then the three-tap horizontal sum of those.
// Both loops are plain element-wise arithmetic over restrict pointers so the compiler vectorises
// them; the sums are unsigned so that they wrap without undefined behaviour.
void FilterRow(const std::uint32_t* __restrict above, const std::uint32_t* __restrict middle,
               const std::uint32_t* __restrict below, std::uint32_t* __restrict sums, Fixed12* __restrict out,
               std::size_t width)
{
    for (std::size_t c = 0; c < width; ++c) sums[c] = above[c] + middle[c] + below[c];
    for (std::size_t c = 1; c + 1 < width; ++c) {
        const auto window = static_cast<std::int32_t>(sums[c - 1] + sums[c] + sums[c + 1]);
        out[c] = (window >> 5) * 3;  // |window >> 5| < 2^26: the product cannot overflow
    }
}

}  // namespace

void FilterHeatField(const Fixed12* src, Fixed12* dst, std::uint32_t width, std::uint32_t height,
                     std::uint32_t* columnSums)
{
    const std::size_t w = width;
    const std::size_t h = height;
    if (w == 0 || h == 0) return;
    const auto* cells = reinterpret_cast<const std::uint32_t*>(src);

    std::memset(dst, 0, w * sizeof(Fixed12));
    for (std::size_t r = 1; r + 1 < h; ++r) {
        Fixed12* out = dst + r * w;
        if (w >= 3) FilterRow(cells + (r - 1) * w, cells + r * w, cells + (r + 1) * w, columnSums, out, w);
        out[0] = 0;
        out[w - 1] = 0;
    }
    if (h >= 2) std::memset(dst + (h - 1) * w, 0, w * sizeof(Fixed12));
}
