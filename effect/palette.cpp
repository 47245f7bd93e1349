#include "effect/heat_effect.h"

#include <cmath>

namespace {

constexpr float kBandFrequency = 0.4f;  // radians per entry: a band every ~15.7 entries

// Channel value truncated toward zero. Tints arrive within 0..1; anything else (NaN, huge,
// negative) is held where the conversion to unsigned is defined.
std::uint32_t ChannelValue(float v, float fullScale)
{
    const float scaled = v * fullScale;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(scaled);
}

}  // namespace

void cHeatEffect::BuildPalette(float tintR, float tintG, float tintB)
{
    for (int i = 0; i < kPaletteSize; ++i) {
        const float x = static_cast<float>(i) * kBandFrequency;
        const auto s = static_cast<float>(std::sin(static_cast<double>(x)));
        float r = s * tintR;
        float g = s * tintG;
        float b = s * tintB;
        if (r <= 0.0f) r = 0.0f;
        if (g <= 0.0f) g = 0.0f;
        if (b <= 0.0f) b = 0.0f;
        if (i == kPaletteSize - 1) {
            // The hottest entry, shown around the pen, is a dim flat tint instead of a band.
            r = tintR <= kBandFrequency ? tintR : kBandFrequency;
            g = tintG <= kBandFrequency ? tintG : kBandFrequency;
            b = tintB <= kBandFrequency ? tintB : kBandFrequency;
        }
        const std::uint32_t red = ChannelValue(r, 31.0f);
        const std::uint32_t green = ChannelValue(g, 63.0f);
        const std::uint32_t blue = ChannelValue(b, 31.0f);
        mPalette[i] = static_cast<RGB565>((red << 11) | (green << 5) | blue);
    }
}

RGB565 cHeatEffect::ColourForHeight(Fixed12 heat) const { return mPalette[PaletteIndexForHeight(heat)]; }
