// The one RGB565 widening: value x 255 / maximum, rounded down, and each picture's pixel gives its
// RGB565 pixel back.
#include "platform/rgb565.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using nubilo::platform::Rgb888;
using nubilo::platform::WidenRgb565;

void ExpectRgb(Rgb888 got, int r, int g, int b, std::uint16_t pixel)
{
    EXPECT_EQ(got.r, r) << std::hex << pixel;
    EXPECT_EQ(got.g, g) << std::hex << pixel;
    EXPECT_EQ(got.b, b) << std::hex << pixel;
}

TEST(Rgb565, FullScaleIs255AndStepsRoundDown)
{
    ExpectRgb(WidenRgb565(0xF800), 255, 0, 0, 0xF800);
    ExpectRgb(WidenRgb565(0x07E0), 0, 255, 0, 0x07E0);  // full green: 63 x 255 / 63
    ExpectRgb(WidenRgb565(0x001F), 0, 0, 255, 0x001F);
    ExpectRgb(WidenRgb565(0x0821), 8, 4, 8, 0x0821);
    ExpectRgb(WidenRgb565(0x8410), 131, 129, 131, 0x8410);  // 16 x 255 / 31 = 131.6
}

TEST(Rgb565, EveryPixelComesBackFromItsTopBits)
{
    for (std::uint32_t p = 0; p <= 0xFFFF; ++p) {
        const Rgb888 c = WidenRgb565(static_cast<std::uint16_t>(p));
        const std::uint32_t back = ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
        ASSERT_EQ(back, p);
    }
}

}  // namespace
