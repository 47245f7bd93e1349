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
// - AVX2: 32 pixels a step. Heat is narrowed to 16 bits with saturation and clamped, so that the
//   index is one high-half multiply (x * 2032 >> 16 = x * 127 >> 12); the lookup is a byte shuffle
//   over the 128 entries that heat up to 1.0 selects, in eight blocks of 16, for the low and the
//   high byte of the colour. Each block's table holds the XOR of its entries with the previous
//   block's: a shuffle whose index is below the block gives 0 (bit 7 set), so XOR-ing all eight
//   lookups leaves the entry of the index's own block. Heat above 1.0 (index 255) then takes the
//   last entry.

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

struct ShuffleTables {
    __m256i low[kTableBlocks];
    __m256i high[kTableBlocks];
    __m256i hotLow;
    __m256i hotHigh;
};

__attribute__((target("avx2"))) void BuildTables(const RGB565* palette, ShuffleTables& t)
{
    for (int k = 0; k < kTableBlocks; ++k) {
        alignas(16) std::uint8_t low[16];
        alignas(16) std::uint8_t high[16];
        for (int i = 0; i < 16; ++i) {
            const RGB565 entry = palette[16 * k + i];
            const RGB565 below = k > 0 ? palette[16 * (k - 1) + i] : RGB565{0};
            low[i] = static_cast<std::uint8_t>((entry ^ below) & 0xFF);
            high[i] = static_cast<std::uint8_t>((entry ^ below) >> 8);
        }
        t.low[k] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low)));
        t.high[k] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(high)));
    }
    t.hotLow = _mm256_set1_epi8(static_cast<char>(palette[255] & 0xFF));
    t.hotHigh = _mm256_set1_epi8(static_cast<char>(palette[255] >> 8));
}

NUBILO_AVX2 __m256i IndexWords(__m256i words)
{
    const __m256i clamped = _mm256_min_epu16(words, _mm256_set1_epi16(kHeatMax + 1));
    const __m256i hot = _mm256_cmpgt_epi16(clamped, _mm256_set1_epi16(kHeatMax));
    const __m256i index = _mm256_mulhi_epu16(clamped, _mm256_set1_epi16(static_cast<short>(kHeatScale << 4)));
    return _mm256_or_si256(index, _mm256_and_si256(hot, _mm256_set1_epi16(0xFF)));
}

// Palette indices of 32 pixels as bytes, in the order the narrowing packs leave them.
NUBILO_AVX2 __m256i Indices(const Fixed12* in)
{
    const auto* p = reinterpret_cast<const __m256i*>(in);
    const __m256i w01 = _mm256_packus_epi32(_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1));
    const __m256i w23 = _mm256_packus_epi32(_mm256_loadu_si256(p + 2), _mm256_loadu_si256(p + 3));
    return _mm256_packus_epi16(IndexWords(w01), IndexWords(w23));
}

NUBILO_AVX2 void Store(RGB565* out, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v); }

NUBILO_AVX2 void StoreGroup(RGB565* out, __m256i first, __m256i second)
{
    Store(out, first);
    Store(out + 16, second);
}

// N groups of 32 pixels; each table block is loaded once for all N.
template <int N>
NUBILO_AVX2 void MapGroups(const Fixed12* in, const ShuffleTables& t, RGB565* out)
{
    __m256i index[N];
    __m256i shifted[N];
    __m256i low[N];
    __m256i high[N];
    for (int j = 0; j < N; ++j) {
        index[j] = Indices(in + 32 * j);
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
        // Interleave to pixels and undo the packs' lane order.
        StoreGroup(out + 32 * j, _mm256_permute4x64_epi64(_mm256_unpacklo_epi8(low[j], high[j]), 0xD8),
                   _mm256_permute4x64_epi64(_mm256_unpackhi_epi8(low[j], high[j]), 0xD8));
    }
}

__attribute__((target("avx2"))) void MapAvx2(const Fixed12* field, std::size_t gridWidth, std::size_t w,
                                             std::size_t h, const RGB565* palette, RGB565* out)
{
    ShuffleTables tables;
    BuildTables(palette, tables);
    for (std::size_t y = 0; y < h; ++y) {
        const Fixed12* in = field + (y + 1) * gridWidth + 1;
        RGB565* row = out + y * w;
        std::size_t x = 0;
        for (; x + 64 <= w; x += 64) MapGroups<2>(in + x, tables, row + x);
        for (; x + 32 <= w; x += 32) MapGroups<1>(in + x, tables, row + x);
        if (x < w) MapGroups<1>(in + w - 32, tables, row + w - 32);  // overlaps the group before
    }
}

#endif

}  // namespace

void MapHeatToColour(const Fixed12* field, std::uint32_t gridWidth, std::uint32_t gridHeight,
                     const RGB565* palette, RGB565* out)
{
    if (gridWidth < 3 || gridHeight < 3) return;
    const std::size_t w = gridWidth - 2;
    const std::size_t h = gridHeight - 2;
#ifdef NUBILO_MAPPING_AVX2
    if (w >= 32 && UsingAvx2Kernels()) {
        MapAvx2(field, gridWidth, w, h, palette, out);
        return;
    }
#endif
    for (std::size_t y = 0; y < h; ++y) MapRowPortable(field + (y + 1) * gridWidth + 1, w, palette, out + y * w);
}

}  // namespace nubilo::effect
