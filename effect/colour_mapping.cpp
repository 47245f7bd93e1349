#include "effect/colour_mapping.h"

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
#define NUBILO_AVX2 __attribute__((target("avx2"), always_inline)) inline

constexpr int kTableBlocks = 8;  // 8 x 16 entries: indices 0 to 127

// The mapper's tables as vectors: low[k] at row k, high[k] at row 8 + k, then hotLow, hotHigh.
struct ShuffleTables {
    __m256i low[kTableBlocks];
    __m256i high[kTableBlocks];
    __m256i hotLow;
    __m256i hotHigh;
    std::uint16_t coldPixel;  // entry 0, in the first two bytes of the next row
};
static_assert(offsetof(ShuffleTables, coldPixel) == 18 * 32);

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

// Heat 0 to 65535 (saturated) to signed words whose unsigned narrowing is the palette index.
NUBILO_AVX2 __m256i IndexWords(__m256i words)
{
    // Signed: 32768 and more are not flagged, but their product (1016 or more) saturates anyway.
    const __m256i hot = _mm256_srli_epi16(_mm256_cmpgt_epi16(words, _mm256_set1_epi16(kHeatMax)), 8);
    const __m256i index = _mm256_mulhi_epu16(words, _mm256_set1_epi16(static_cast<short>(kHeatScale << 4)));
    return _mm256_or_si256(index, hot);
}

// Palette indices of 32 pixels as bytes, ordered so that interleaving the low and the high bytes
// within each lane gives pixels 0-15 and 16-31: the packs leave the cells of each input vector
// in two 4-byte pieces, one per lane, which one dword permute brings together.
NUBILO_AVX2 __m256i Indices(const Fixed12* in, __m256i& any)
{
    const auto* p = reinterpret_cast<const __m256i*>(in);
    const __m256i a = _mm256_loadu_si256(p);
    const __m256i b = _mm256_loadu_si256(p + 1);
    const __m256i c = _mm256_loadu_si256(p + 2);
    const __m256i d = _mm256_loadu_si256(p + 3);
    const __m256i w01 = _mm256_packus_epi32(a, b);
    const __m256i w23 = _mm256_packus_epi32(c, d);
    const __m256i packed = _mm256_packus_epi16(IndexWords(w01), IndexWords(w23));
    any = packed;
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7));
}

template <bool kStreamed>
NUBILO_AVX2 void Store(RGB565* out, __m256i v)
{
    if constexpr (kStreamed)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
}

// 32 pixels: with kStreamed one whole cache line, which out must start.
template <bool kStreamed>
NUBILO_AVX2 void StoreGroup(RGB565* out, __m256i first, __m256i second)
{
    Store<kStreamed>(out, first);
    Store<kStreamed>(out + 16, second);
}

// N groups of 32 pixels; each table block is loaded once for all N.
template <int N, bool kStreamed = false>
NUBILO_AVX2 void MapGroups(const Fixed12* in, const ShuffleTables& t, RGB565* out)
{
    __m256i index[N];
    __m256i shifted[N];
    __m256i low[N];
    __m256i high[N];
    __m256i any = _mm256_setzero_si256();
    for (int j = 0; j < N; ++j) {
        __m256i packed;
        index[j] = Indices(in + 32 * j, packed);
        any = _mm256_or_si256(any, packed);
    }
    if (_mm256_testz_si256(any, any)) {  // every index 0
        const __m256i cold = _mm256_set1_epi16(static_cast<short>(t.coldPixel));
        for (int j = 0; j < N; ++j) StoreGroup<kStreamed>(out + 32 * j, cold, cold);
        return;
    }
    for (int j = 0; j < N; ++j) {
        shifted[j] = index[j];
        low[j] = _mm256_shuffle_epi8(t.low[0], index[j]);
        high[j] = _mm256_shuffle_epi8(t.high[0], index[j]);
    }
    const __m256i sixteen = _mm256_set1_epi8(16);
    for (int k = 1; k < kTableBlocks; ++k) {
        const __m256i tableLow = t.low[k];
        const __m256i tableHigh = t.high[k];
        for (int j = 0; j < N; ++j) {
            shifted[j] = _mm256_sub_epi8(shifted[j], sixteen);
            low[j] = _mm256_xor_si256(low[j], _mm256_shuffle_epi8(tableLow, shifted[j]));
            high[j] = _mm256_xor_si256(high[j], _mm256_shuffle_epi8(tableHigh, shifted[j]));
            // Keeps the XOR chains in order: regrouped, all the lookups stay live at once and spill.
            asm("" : "+x"(low[j]), "+x"(high[j]), "+x"(shifted[j]));
        }
    }
    for (int j = 0; j < N; ++j) {
        // Index 255, the only one with bit 7 set, is heat above 1.0.
        low[j] = _mm256_blendv_epi8(low[j], t.hotLow, index[j]);
        high[j] = _mm256_blendv_epi8(high[j], t.hotHigh, index[j]);
        StoreGroup<kStreamed>(out + 32 * j, _mm256_unpacklo_epi8(low[j], high[j]),
                              _mm256_unpackhi_epi8(low[j], high[j]));
    }
}

// At least 32 cells.
__attribute__((target("avx2"))) void MapRowAvx2(const Fixed12* in, std::size_t w, const std::uint8_t (*tables)[32],
                                                RGB565* out)
{
    const auto& t = *reinterpret_cast<const ShuffleTables*>(tables);
    std::size_t x = 0;
    for (; x + 64 <= w; x += 64) MapGroups<2>(in + x, t, out + x);
    for (; x + 32 <= w; x += 32) MapGroups<1>(in + x, t, out + x);
    if (x < w) MapGroups<1>(in + w - 32, t, out + w - 32);  // overlaps the group before
}

// The same with whole cache lines streamed; the partial lines at both ends take the portable
// kernel, so that no line is written both ways. At least 32 cells.
__attribute__((target("avx2"))) void MapRowAvx2Streamed(const Fixed12* in, std::size_t w,
                                                        const std::uint8_t (*tables)[32], const RGB565* palette,
                                                        RGB565* out)
{
    const auto base = reinterpret_cast<std::uintptr_t>(out);
    std::size_t first = 0;
    while (first < w && ((base + first * sizeof(RGB565)) & 63u) != 0) ++first;
    if ((base & 1u) != 0 || first + 32 > w) {
        MapRowAvx2(in, w, tables, out);
        return;
    }
    const auto& t = *reinterpret_cast<const ShuffleTables*>(tables);
    MapRowPortable(in, first, palette, out);
    std::size_t x = first;
    for (; x + 32 <= w; x += 32) MapGroups<1, true>(in + x, t, out + x);
    MapRowPortable(in + x, w - x, palette, out + x);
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

void ColourMapper::MapRow(const Fixed12* cells, std::size_t count, RGB565* out, bool streamed) const
{
#ifdef NUBILO_MAPPING_AVX2
    if (mVector && count >= 32) {
        if (streamed)
            MapRowAvx2Streamed(cells, count, mTables, mPalette, out);
        else
            MapRowAvx2(cells, count, mTables, out);
        return;
    }
#else
    static_cast<void>(streamed);
#endif
    MapRowPortable(cells, count, mPalette, out);
}

void MapHeatToColour(const Fixed12* field, std::uint32_t gridWidth, std::uint32_t gridHeight,
                     const RGB565* palette, RGB565* out)
{
    if (gridWidth < 3 || gridHeight < 3) return;
    const std::size_t w = gridWidth - 2;
    const std::size_t h = gridHeight - 2;
    const ColourMapper mapper(palette);
    for (std::size_t y = 0; y < h; ++y) mapper.MapRow(field + (y + 1) * gridWidth + 1, w, out + y * w);
}

}  // namespace nubilo::effect
