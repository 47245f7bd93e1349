#include "effect/colour_mapping.h"

#include "effect/band_pool.h"
#include "effect/colour_mapping_avx2.h"
#include "effect/kernel_choice.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Two kernels, bit-exact with ColourForHeight, picked once at run time:
// - portable: a block of palette indices at a time in a branch-free loop the compiler vectorises,
//   then the table loads;
// - AVX2: 32 pixels a step. Heat is narrowed to 16 bits with saturation, so that the index is
//   one high-half multiply (x * 2032 >> 16 = x * 127 >> 12); heat above 1.0 gets bits 0-7 set,
//   and from 32768 on the product alone saturates the final narrowing to 255. The lookup is a
//   byte shuffle over the 128 entries that heat up to 1.0 selects, in eight blocks of 16, for the
//   low and the high byte of the colour. Each block's table holds the XOR of its entries with the
//   previous block's: a shuffle whose index is below the block gives 0 (bit 7 set), so XOR-ing all
//   eight lookups leaves the entry of the index's own block. Heat above 1.0 (index 255) then takes
//   the last entry. A group of 32 cold cells (entry 0, the usual case in a running field) skips
//   the lookups.

namespace nubilo::effect {

namespace {

constexpr std::size_t kBlock = 64;

// PaletteIndexForHeight without branches.
inline std::uint8_t Index(Fixed12 heat)
{
    std::int32_t v = heat < 0 ? 0 : heat;
    v = v > kHeatMax + 1 ? kHeatMax + 1 : v;
    const auto index = static_cast<std::uint32_t>(v * static_cast<std::int32_t>(kHeatScale)) >> 12;
    return v > kHeatMax ? std::uint8_t{255} : static_cast<std::uint8_t>(index);
}

void MapRowPortable(const Fixed12* __restrict in, std::size_t w, const RGB565* __restrict palette,
                    RGB565* __restrict out)
{
    std::uint8_t index[kBlock];
    for (std::size_t x = 0; x < w; x += kBlock) {
        const std::size_t n = w - x < kBlock ? w - x : kBlock;
        for (std::size_t k = 0; k < n; ++k) index[k] = Index(in[x + k]);
        for (std::size_t k = 0; k < n; ++k) out[x + k] = palette[index[k]];
    }
}

#if defined(__x86_64__)
#define NUBILO_MAPPING_AVX2 1

using avx2::kTableBlocks;
using avx2::ShuffleTables;

void BuildTables(const RGB565* palette, std::uint8_t (*tables)[32])
{
    for (int k = 0; k < kTableBlocks; ++k) {
        for (int i = 0; i < 16; ++i) {
            const RGB565 entry = palette[16 * k + i];
            const RGB565 below = k > 0 ? palette[16 * (k - 1) + i] : RGB565{0};
            const auto low = static_cast<std::uint8_t>((entry ^ below) & 0xFF);
            const auto high = static_cast<std::uint8_t>((entry ^ below) >> 8);
            tables[k][i] = tables[k][i + 16] = low;  // the same 16 bytes in both lanes
            tables[kTableBlocks + k][i] = tables[kTableBlocks + k][i + 16] = high;
        }
    }
    std::memset(tables[2 * kTableBlocks], palette[255] & 0xFF, 32);
    std::memset(tables[2 * kTableBlocks + 1], palette[255] >> 8, 32);
    std::memcpy(tables[2 * kTableBlocks + 2], &palette[0], sizeof(RGB565));
}

// At least 32 cells.
__attribute__((target("avx2"))) void MapRowAvx2(const Fixed12* in, std::size_t w, const std::uint8_t (*tables)[32],
                                                RGB565* out)
{
    avx2::MapRow(in, w, *reinterpret_cast<const ShuffleTables*>(tables), out);
}

#endif

}  // namespace

ColourMapper::ColourMapper(const RGB565* palette) : mPalette(palette), mVector(false), mTables{}
{
#ifdef NUBILO_MAPPING_AVX2
    if (UsingAvx2Kernels()) {
        BuildTables(palette, mTables);
        mVector = true;
    }
#endif
}

void ColourMapper::MapRow(const Fixed12* cells, std::size_t count, RGB565* out) const
{
#ifdef NUBILO_MAPPING_AVX2
    if (mVector && count >= 32) {
        MapRowAvx2(cells, count, mTables, out);
        return;
    }
#endif
    MapRowPortable(cells, count, mPalette, out);
}

namespace {

struct Mapping {
    const Fixed12* field;
    std::uint32_t gridWidth, gridHeight;
    const ColourMapper* mapper;
    RGB565* out;
};

void MapBand(void* context, unsigned band, unsigned bands, unsigned /*worker*/)
{
    const Mapping& m = *static_cast<const Mapping*>(context);
    const std::size_t w = m.gridWidth - 2;
    const RowBand rows = BandOfRows(m.gridHeight, band, bands);
    for (std::size_t r = rows.first; r < rows.end; ++r)
        m.mapper->MapRow(m.field + r * m.gridWidth + 1, w, m.out + (r - 1) * w);
}

}  // namespace

void MapHeatToColour(const Fixed12* field, std::uint32_t gridWidth, std::uint32_t gridHeight,
                     const RGB565* palette, RGB565* out, BandPool* bands)
{
    if (gridWidth < 3 || gridHeight < 3) return;
    const ColourMapper mapper(palette);
    Mapping mapping{field, gridWidth, gridHeight, &mapper, out};
    if (bands != nullptr && bands->Threads() > 1)
        bands->Run(MapBand, &mapping);
    else
        MapBand(&mapping, 0, 1, 0);
}

}  // namespace nubilo::effect
