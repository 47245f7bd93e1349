// The per-frame mapping of the heat field's interior to palette colours.
#pragma once

#include "effect/fixed12.h"
#include "effect/palette.h"

#include <cstddef>
#include <cstdint>

namespace nubilo::effect {

class BandPool;

// A palette made ready for mapping row after row: the fused step maps each row the filter
// finishes, so the tables are built once per step, not once per row.
class ColourMapper {
public:
    explicit ColourMapper(const RGB565* palette);
    // The palette entries of count cells, in order; out must not overlap cells.
    void MapRow(const Fixed12* cells, std::size_t count, RGB565* out) const;
    // The vector kernel's tables, or null when the portable kernel runs: on x86-64 the AVX2
    // kernel's (see colour_mapping_avx2.h), in WebAssembly the SIMD kernel's own 16-byte rows.
    const std::uint8_t (*VectorTables() const)[32] { return mVector ? mTables : nullptr; }

private:
    const RGB565* mPalette;
    bool mVector;  // the vector tables below are built and used
    // Byte-shuffle tables of the AVX2 kernel: eight blocks of the low and the high colour bytes,
    // then the hottest entry's two bytes, 32 bytes each; then the coldest entry. The WebAssembly
    // kernel uses the first 16 bytes of rows 0-15, then entries 0 and 255 in row 16.
    alignas(32) std::uint8_t mTables[19][32];
};

// For each interior cell of the gridWidth x gridHeight field, row by row, writes the palette
// entry that PaletteIndexForHeight selects to out: (gridWidth - 2) x (gridHeight - 2) pixels, rows
// back to back. With a pool of more than one thread, each maps one band of rows.
void MapHeatToColour(const Fixed12* field, std::uint32_t gridWidth, std::uint32_t gridHeight,
                     const RGB565* palette, RGB565* out, BandPool* bands = nullptr);

}  // namespace nubilo::effect
