// The step's filter and the frame's colour mapping in one pass over the field.
#pragma once

#include "effect/fixed12.h"
#include "effect/palette.h"

#include <cstdint>

namespace nubilo::effect {

class BandPool;

// FilterHeatField from src into dst, and each interior row of dst, as soon as it is finished and
// still in the caches, through the palette into image: the same pixels MapHeatToColour would
// write from dst afterwards, (width - 2) x (height - 2) of them, rows back to back. columnSums is
// scratch of FilterScratchSize(width) values, and as many again for each further thread of bands:
// with a pool of more than one thread, each takes one band of rows, and the result is the same
// bit for bit.
void FilterAndMapHeatField(const Fixed12* src, Fixed12* dst, std::uint32_t width, std::uint32_t height,
                           std::uint32_t* columnSums, const RGB565* palette, RGB565* image,
                           BandPool* bands = nullptr);

}  // namespace nubilo::effect
