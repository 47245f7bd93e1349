// The AVX2 colour mapping's building blocks, shared by the mapping and the fused step. Only for
// files that check UsingAvx2Kernels before calling them.
#pragma once

#if defined(__x86_64__)

#include "effect/fixed12.h"
#include "effect/palette.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#define NUBILO_MAPPING_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace nubilo::effect::avx2 {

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

// Heat 0 to 65535 (saturated) to signed words whose unsigned narrowing is the palette index.
NUBILO_MAPPING_AVX2_INLINE __m256i IndexWords(__m256i words)
{
    // Signed: 32768 and more are not flagged, but their product (1016 or more) saturates anyway.
    const __m256i hot = _mm256_srli_epi16(_mm256_cmpgt_epi16(words, _mm256_set1_epi16(kHeatMax)), 8);
    const __m256i index = _mm256_mulhi_epu16(words, _mm256_set1_epi16(static_cast<short>(kHeatScale << 4)));
    return _mm256_or_si256(index, hot);
}

// Palette indices of 32 pixels as bytes, ordered so that interleaving the low and the high bytes
// within each lane gives pixels 0-15 and 16-31: the packs leave the cells of each input vector
// in two 4-byte pieces, one per lane, which one dword permute brings together. Pixels 0-15 are
// the 16 cells from first, pixels 16-31 the 16 from second.
NUBILO_MAPPING_AVX2_INLINE __m256i Indices(const Fixed12* first, const Fixed12* second, __m256i& any)
{
    const auto* p = reinterpret_cast<const __m256i*>(first);
    const auto* q = reinterpret_cast<const __m256i*>(second);
    const __m256i a = _mm256_loadu_si256(p);
    const __m256i b = _mm256_loadu_si256(p + 1);
    const __m256i c = _mm256_loadu_si256(q);
    const __m256i d = _mm256_loadu_si256(q + 1);
    const __m256i w01 = _mm256_packus_epi32(a, b);
    const __m256i w23 = _mm256_packus_epi32(c, d);
    const __m256i packed = _mm256_packus_epi16(IndexWords(w01), IndexWords(w23));
    any = packed;
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7));
}

NUBILO_MAPPING_AVX2_INLINE void Store(RGB565* out, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v); }

// N groups of twice 16 pixels: the cells at in[j] and in[j + N] to out[j] and out[j + N]. Each
// table block is loaded once for all N.
template <int N>
NUBILO_MAPPING_AVX2_INLINE void MapHalves(const Fixed12* const* in, const ShuffleTables& t, RGB565* const* out)
{
    __m256i index[N];
    __m256i shifted[N];
    __m256i low[N];
    __m256i high[N];
    __m256i any = _mm256_setzero_si256();
    for (int j = 0; j < N; ++j) {
        __m256i packed;
        index[j] = Indices(in[j], in[j + N], packed);
        any = _mm256_or_si256(any, packed);
    }
    if (_mm256_testz_si256(any, any)) {  // every index 0
        const __m256i cold = _mm256_set1_epi16(static_cast<short>(t.coldPixel));
        for (int j = 0; j < N; ++j) {
            Store(out[j], cold);
            Store(out[j + N], cold);
        }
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
        Store(out[j], _mm256_unpacklo_epi8(low[j], high[j]));
        Store(out[j + N], _mm256_unpackhi_epi8(low[j], high[j]));
    }
}

// N groups of 32 pixels in a row.
template <int N>
NUBILO_MAPPING_AVX2_INLINE void MapGroups(const Fixed12* in, const ShuffleTables& t, RGB565* out)
{
    const Fixed12* halves[2 * N];
    RGB565* outs[2 * N];
    for (int j = 0; j < N; ++j) {
        halves[j] = in + 32 * j;
        halves[j + N] = in + 32 * j + 16;
        outs[j] = out + 32 * j;
        outs[j + N] = out + 32 * j + 16;
    }
    MapHalves<N>(halves, t, outs);
}

// count (at least 32) cells in a row to their pixels; the last group may overlap the one before.
NUBILO_MAPPING_AVX2_INLINE void MapRow(const Fixed12* in, std::size_t count, const ShuffleTables& t, RGB565* out)
{
    std::size_t x = 0;
    for (; x + 64 <= count; x += 64) MapGroups<2>(in + x, t, out + x);
    for (; x + 32 <= count; x += 32) MapGroups<1>(in + x, t, out + x);
    if (x < count) MapGroups<1>(in + count - 32, t, out + count - 32);
}

}  // namespace nubilo::effect::avx2

#endif
