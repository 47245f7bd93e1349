#include "effect/palette.h"

#include "effect/colour_channel.h"

#include <cmath>

namespace nubilo::effect {

namespace {

constexpr float kBandFrequency = 0.4f;  // radians per entry: a band every ~15.7 entries

}  // namespace

void BuildPalette(float tintR, float tintG, float tintB, RGB565 (&palette)[kPaletteSize])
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
        palette[i] = ColourFromFractions(r, g, b);
    }
}

}  // namespace nubilo::effect
