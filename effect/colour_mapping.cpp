#include "effect/colour_mapping.h"

#include "effect/band_pool.h"
#include "effect/colour_mapping_avx2.h"
#include "effect/kernel_choice.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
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
// - WebAssembly SIMD: a lookup in eight blocks of 16 entries, 16 pixels a step, with the byte
//   swizzle. Unlike the x86 shuffle, the swizzle gives 0 for any index of 16 or more, not only for
//   one with bit 7 set, so each lane is found in exactly one block: the blocks hold the entries
//   themselves, not the XOR with the block before. The index is computed in 32 bits, where the
//   exact product fits, then narrowed.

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

#elif defined(__wasm_simd128__)
#define NUBILO_MAPPING_WASM 1

constexpr int kWasmBlocks = 8;  // 8 x 16 entries: indices 0 to 127

// Rows 0-7 the low bytes' blocks, 8-15 the high bytes' (the first 16 bytes of each row); row 16
// holds entry 0 and entry 255.
void BuildWasmTables(const RGB565* palette, std::uint8_t (*tables)[32])
{
    for (int k = 0; k < kWasmBlocks; ++k) {
        for (int i = 0; i < 16; ++i) {
            const RGB565 entry = palette[16 * k + i];
            tables[k][i] = static_cast<std::uint8_t>(entry & 0xFF);
            tables[kWasmBlocks + k][i] = static_cast<std::uint8_t>(entry >> 8);
        }
    }
    std::memcpy(&tables[2 * kWasmBlocks][0], &palette[0], sizeof(RGB565));
    std::memcpy(&tables[2 * kWasmBlocks][2], &palette[255], sizeof(RGB565));
}

// Palette indices of four cells as 32-bit lanes: 0 to 127, or 255 for heat above 1.0.
inline v128_t IndexLanes(v128_t heat)
{
    const v128_t clamped = wasm_i32x4_min(wasm_i32x4_max(heat, wasm_i32x4_const_splat(0)),
                                          wasm_i32x4_const_splat(kHeatMax));
    const v128_t index = wasm_u32x4_shr(wasm_i32x4_mul(clamped, wasm_i32x4_const_splat(static_cast<std::int32_t>(kHeatScale))), 12);
    const v128_t hot = wasm_i32x4_gt(heat, wasm_i32x4_const_splat(kHeatMax));
    return wasm_v128_or(index, wasm_v128_and(hot, wasm_i32x4_const_splat(255)));
}

// 16 cells to their pixels.
inline void MapSixteen(const Fixed12* in, const std::uint8_t (*tables)[32], v128_t cold, v128_t hotLow,
                       v128_t hotHigh, RGB565* out)
{
    const v128_t a = IndexLanes(wasm_v128_load(in));
    const v128_t b = IndexLanes(wasm_v128_load(in + 4));
    const v128_t c = IndexLanes(wasm_v128_load(in + 8));
    const v128_t d = IndexLanes(wasm_v128_load(in + 12));
    const v128_t index = wasm_u8x16_narrow_i16x8(wasm_u16x8_narrow_i32x4(a, b), wasm_u16x8_narrow_i32x4(c, d));
    if (!wasm_v128_any_true(index)) {  // every index 0
        wasm_v128_store(out, cold);
        wasm_v128_store(out + 8, cold);
        return;
    }
    v128_t low = wasm_i8x16_swizzle(wasm_v128_load(tables[0]), index);
    v128_t high = wasm_i8x16_swizzle(wasm_v128_load(tables[kWasmBlocks]), index);
    v128_t shifted = index;
    for (int k = 1; k < kWasmBlocks; ++k) {
        shifted = wasm_i8x16_sub(shifted, wasm_i8x16_const_splat(16));
        low = wasm_v128_xor(low, wasm_i8x16_swizzle(wasm_v128_load(tables[k]), shifted));
        high = wasm_v128_xor(high, wasm_i8x16_swizzle(wasm_v128_load(tables[kWasmBlocks + k]), shifted));
    }
    // Index 255 (the only one with bit 7 set) is heat above 1.0; its shifted indices are all 16
    // or more, so the lookups above left it 0.
    const v128_t hot = wasm_i8x16_lt(index, wasm_i8x16_const_splat(0));
    low = wasm_v128_bitselect(hotLow, low, hot);
    high = wasm_v128_bitselect(hotHigh, high, hot);
    wasm_v128_store(out, wasm_i8x16_shuffle(low, high, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    wasm_v128_store(out + 8, wasm_i8x16_shuffle(low, high, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
}

// At least 16 cells; the last group may overlap the one before, with the same values.
void MapRowWasm(const Fixed12* in, std::size_t w, const std::uint8_t (*tables)[32], RGB565* out)
{
    RGB565 coldPixel;
    RGB565 hotPixel;
    std::memcpy(&coldPixel, &tables[2 * kWasmBlocks][0], sizeof(RGB565));
    std::memcpy(&hotPixel, &tables[2 * kWasmBlocks][2], sizeof(RGB565));
    const v128_t cold = wasm_i16x8_splat(static_cast<std::int16_t>(coldPixel));
    const v128_t hotLow = wasm_i8x16_splat(static_cast<std::int8_t>(hotPixel & 0xFF));
    const v128_t hotHigh = wasm_i8x16_splat(static_cast<std::int8_t>(hotPixel >> 8));
    std::size_t x = 0;
    for (; x + 16 <= w; x += 16) MapSixteen(in + x, tables, cold, hotLow, hotHigh, out + x);
    if (x < w) MapSixteen(in + w - 16, tables, cold, hotLow, hotHigh, out + w - 16);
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
#elif defined(NUBILO_MAPPING_WASM)
    if (ChosenKernels() == KernelChoice::Fastest) {
        BuildWasmTables(palette, mTables);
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
#elif defined(NUBILO_MAPPING_WASM)
    if (mVector && count >= 16) {
        MapRowWasm(cells, count, mTables, out);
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
