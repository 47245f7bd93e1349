// The field the benchmarks time: smooth rings of heat over the whole range the palette shows,
// the hottest above 1.0, with cold gaps between them, like a running field.
#pragma once

#include "effect/fixed12.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace nubilo::bench {

inline void FillHeatRings(Fixed12* field, std::uint32_t gridWidth, std::uint32_t gridHeight)
{
    for (std::uint32_t r = 0; r < gridHeight; ++r) {
        for (std::uint32_t c = 0; c < gridWidth; ++c) {
            const double dx = static_cast<double>(c) - gridWidth * 0.4;
            const double dy = static_cast<double>(r) - gridHeight * 0.6;
            const double ring = std::sin(std::sqrt(dx * dx + dy * dy) * 0.05);
            field[static_cast<std::size_t>(r) * gridWidth + c] = ring > 0 ? static_cast<Fixed12>(ring * 6000.0) : 0;
        }
    }
}

}  // namespace nubilo::bench
