#include "device/web/rgba_frame.h"

#include <cstddef>
#include <cstring>

namespace nubilo::device::web {

bool IsShowable(const GXDisplayProperties& props) { return props.cBPP == 16 && props.cbxPitch == 2 && props.cbyPitch > 0; }

namespace {

// One pixel as RGBA in a little-endian word (red in the lowest byte), alpha opaque. Straight
// arithmetic on whole words, so the row loops vectorise.
inline std::uint32_t Rgba565(std::uint32_t v)
{
    const std::uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
    return ((r << 3) | (r >> 2)) | (((g << 2) | (g >> 4)) << 8) | (((b << 3) | (b >> 2)) << 16) | 0xFF000000u;
}

inline std::uint32_t Rgba555(std::uint32_t v)
{
    const std::uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
    return ((r << 3) | (r >> 2)) | (((g << 3) | (g >> 2)) << 8) | (((b << 3) | (b >> 2)) << 16) | 0xFF000000u;
}

template <std::uint32_t (*kPixel)(std::uint32_t)>
void Rows(const GXDisplayProperties& props, const std::uint8_t* rows, std::uint8_t* rgba)
{
    const std::size_t w = props.cxWidth;
    std::uint16_t in[256];
    std::uint32_t out[256];
    for (std::uint32_t y = 0; y < props.cyHeight; ++y) {
        const std::uint8_t* row = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(props.cbyPitch);
        std::uint8_t* dst = rgba + static_cast<std::size_t>(y) * w * 4;
        for (std::size_t x = 0; x < w; x += 256) {
            const std::size_t n = w - x < 256 ? w - x : 256;
            std::memcpy(in, row + 2 * x, 2 * n);
            for (std::size_t i = 0; i < n; ++i) out[i] = kPixel(in[i]);
            std::memcpy(dst + 4 * x, out, 4 * n);
        }
    }
}

}  // namespace

void ToRgba(const GXDisplayProperties& props, const std::uint8_t* rows, std::uint8_t* rgba)
{
    // The same colours as the PNG screenshots (ExpandRgb565).
    if ((props.ffFormat & kfDirect565) != 0)
        Rows<Rgba565>(props, rows, rgba);
    else
        Rows<Rgba555>(props, rows, rgba);
}

}  // namespace nubilo::device::web
