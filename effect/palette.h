// The heat-to-colour mapping: the palette's size, constants and entries.
#pragma once

#include "effect/fixed12.h"

#include <cstdint>

using RGB565 = std::uint16_t;  // red bits 15-11, green 10-5, blue 4-0

// Heat from kHeatMin to kHeatMax spans the palette; kHeatScale truncates 127.5 to 127, so only
// entries 0 to 127 and 255 (every heat above kHeatMax) are ever shown.
inline constexpr std::int32_t kHeatMax = kFixed12One;
inline constexpr std::int32_t kHeatMin = -kFixed12One;
inline constexpr std::int32_t kHeatRange = kHeatMax - kHeatMin;
inline constexpr std::int64_t kHeatScale = (std::int64_t{255} * 4096) / kHeatRange;

namespace nubilo::effect {

inline constexpr int kPaletteSize = 256;

// The palette index ColourForHeight uses. Negative heat has no entry of its own; it shows the
// coldest one, as heat below kHeatMin does.
constexpr std::uint32_t PaletteIndexForHeight(Fixed12 heat)
{
    if (heat > kHeatMax) return 255;
    if (heat < 0) return 0;
    return (static_cast<std::uint32_t>(heat) * static_cast<std::uint32_t>(kHeatScale)) >> 12;
}

// The 256 entries of tinted sine bands, with a dim flat tint as the hottest entry.
void BuildPalette(float tintR, float tintG, float tintB, RGB565 (&palette)[kPaletteSize]);

}  // namespace nubilo::effect
