// The per-frame mapping of the heat field's interior to palette colours.
#pragma once

#include "effect/fixed12.h"
#include "effect/palette.h"

#include <cstdint>

namespace nubilo::effect {

// For each interior cell of the gridWidth x gridHeight field, row by row, writes the palette
// entry that PaletteIndexForHeight selects to out: (gridWidth - 2) x (gridHeight - 2) pixels, rows
// back to back.
void MapHeatToColour(const Fixed12* field, std::uint32_t gridWidth, std::uint32_t gridHeight,
                     const RGB565* palette, RGB565* out);

}  // namespace nubilo::effect
