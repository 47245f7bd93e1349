#include "device/web/rgba_frame.h"

#include "platform/rgb565.h"

#include <cstddef>
#include <cstring>

namespace nubilo::device::web {

namespace {

// One pixel as RGBA in a little-endian word (red in the lowest byte), alpha opaque. Straight
// arithmetic on whole words, so the row loops vectorise.
inline std::uint32_t Rgba565(std::uint32_t v)
{
    using platform::Widen5;
    using platform::Widen6;
    return Widen5((v >> 11) & 0x1F) | (Widen6((v >> 5) & 0x3F) << 8) | (Widen5(v & 0x1F) << 16) | 0xFF000000u;
}

}  // namespace

void ToRgba(const std::uint8_t* rows, int pitch, int width, int height, std::uint8_t* rgba)
{
    // The same colours as the PNG screenshots.
    const auto w = static_cast<std::size_t>(width);
    std::uint16_t in[256];
    std::uint32_t out[256];
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * pitch;
        std::uint8_t* dst = rgba + static_cast<std::size_t>(y) * w * 4;
        for (std::size_t x = 0; x < w; x += 256) {
            const std::size_t n = w - x < 256 ? w - x : 256;
            std::memcpy(in, row + 2 * x, 2 * n);
            for (std::size_t i = 0; i < n; ++i) out[i] = Rgba565(in[i]);
            std::memcpy(dst + 4 * x, out, 4 * n);
        }
    }
}

}  // namespace nubilo::device::web
