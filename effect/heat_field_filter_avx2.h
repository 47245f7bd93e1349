// The AVX2 filter's building blocks, shared by the filter and the fused step. Only for files that
// check UsingAvx2Kernels before calling them.
#pragma once

#if defined(__x86_64__)

#include "effect/fixed12.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#define NUBILO_FILTER_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace nubilo::effect::avx2 {


NUBILO_FILTER_AVX2_INLINE __m256i Load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
NUBILO_FILTER_AVX2_INLINE void Store(Fixed12* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Column sums of eight cells from three rows.
NUBILO_FILTER_AVX2_INLINE __m256i Column(const std::uint32_t* a, const std::uint32_t* m, const std::uint32_t* b, std::size_t c)
{
    return _mm256_add_epi32(_mm256_add_epi32(Load(a + c), Load(m + c)), Load(b + c));
}

NUBILO_FILTER_AVX2_INLINE __m256i Finish(__m256i boxSum)
{
    const __m256i s = _mm256_srai_epi32(boxSum, 5);
    return _mm256_add_epi32(s, _mm256_add_epi32(s, s));
}

// The upper half of a and the lower half of b: the eight column sums that straddle two chunks.
NUBILO_FILTER_AVX2_INLINE __m256i Straddle(__m256i a, __m256i b) { return _mm256_permute2x128_si256(a, b, 0x21); }

// Eight outputs from the column sums of their columns (cur) and the sums that straddle cur and
// the chunks before and after it; each straddle serves two neighbouring chunks.
NUBILO_FILTER_AVX2_INLINE __m256i BoxOutputs(__m256i before, __m256i cur, __m256i after)
{
    const __m256i left = _mm256_alignr_epi8(cur, before, 12);
    const __m256i right = _mm256_alignr_epi8(after, cur, 4);
    return Finish(_mm256_add_epi32(_mm256_add_epi32(left, cur), right));
}

// Eight outputs at columns c to c + 7 on their own (reads columns c - 1 to c + 8).
NUBILO_FILTER_AVX2_INLINE __m256i Alone(const std::uint32_t* a, const std::uint32_t* m, const std::uint32_t* b, std::size_t c)
{
    return Finish(_mm256_add_epi32(_mm256_add_epi32(Column(a, m, b, c - 1), Column(a, m, b, c)), Column(a, m, b, c + 1)));
}

// Columns from to to - 1 (at least eight) of one row, chunk by chunk, the last chunk overlapping.
NUBILO_FILTER_AVX2_INLINE void Cover(const std::uint32_t* a, const std::uint32_t* m, const std::uint32_t* b, Fixed12* out,
                       std::size_t from, std::size_t to)
{
    for (std::size_t c = from; c + 8 < to; c += 8) Store(out + c, Alone(a, m, b, c));
    Store(out + to - 8, Alone(a, m, b, to - 8));
}

// The four source rows of an output row pair and the pair's two output rows.
struct PairRows {
    const std::uint32_t *a, *m, *b, *d;
    Fixed12 *out0, *out1;
};

// Column sums of the current chunk of both rows and the sums straddling it and the chunk before.
struct PairState {
    __m256i before0, cur0, before1, cur1;
};

// Eight outputs at columns c to c + 7 of both rows, not stored; reads the sums of the next chunk,
// which must lie in the row.
NUBILO_FILTER_AVX2_INLINE void PairOutputs(const PairRows& rows, std::size_t c, PairState& s, __m256i& out0,
                                           __m256i& out1)
{
    const __m256i pair = _mm256_add_epi32(Load(rows.m + c + 8), Load(rows.b + c + 8));
    const __m256i next0 = _mm256_add_epi32(Load(rows.a + c + 8), pair);
    const __m256i next1 = _mm256_add_epi32(pair, Load(rows.d + c + 8));
    const __m256i after0 = Straddle(s.cur0, next0);
    const __m256i after1 = Straddle(s.cur1, next1);
    out0 = BoxOutputs(s.before0, s.cur0, after0);
    out1 = BoxOutputs(s.before1, s.cur1, after1);
    s = {after0, next0, after1, next1};
}

// The same, stored.
NUBILO_FILTER_AVX2_INLINE void PairStep(const PairRows& rows, std::size_t c, PairState& s)
{
    __m256i out0, out1;
    PairOutputs(rows, c, s, out0, out1);
    Store(rows.out0 + c, out0);
    Store(rows.out1 + c, out1);
}

// Rows r and r + 1 together: their column sums share the two middle rows.
// each(c), when given, runs after the columns c to c + 15 of both rows are done, for every such c
// the main loop reaches (c = 1, 17, ... while c + 24 <= w); it returns where the loop stopped.
struct NoWork {
    void operator()(std::size_t) const {}
    void operator()(std::size_t, const __m256i*, const __m256i*) const {}
};

template <typename Each = NoWork>
NUBILO_FILTER_AVX2_INLINE std::size_t RowPair(const std::uint32_t* a, Fixed12* out0, std::size_t w, Each each = {})
{
    const std::uint32_t* m = a + w;
    const std::uint32_t* b = m + w;
    const std::uint32_t* d = b + w;
    Fixed12* out1 = out0 + w;
    const PairRows rows{a, m, b, d, out0, out1};
    const __m256i first = _mm256_setzero_si256();  // lane index 0: column 0 everywhere
    __m256i pair = _mm256_add_epi32(Load(m), Load(b));
    const __m256i prev0 = _mm256_permutevar8x32_epi32(_mm256_add_epi32(Load(a), pair), first);
    const __m256i prev1 = _mm256_permutevar8x32_epi32(_mm256_add_epi32(pair, Load(d)), first);
    pair = _mm256_add_epi32(Load(m + 1), Load(b + 1));
    const __m256i cur0 = _mm256_add_epi32(Load(a + 1), pair);
    const __m256i cur1 = _mm256_add_epi32(pair, Load(d + 1));
    PairState state{Straddle(prev0, cur0), cur0, Straddle(prev1, cur1), cur1};
    std::size_t c = 1;
    for (; c + 24 <= w; c += 16) {  // two steps a turn, so that the sums rotate without copies
        PairStep(rows, c, state);
        PairStep(rows, c + 8, state);
        each(c);
    }
    const std::size_t stopped = c;
    for (; c + 16 <= w; c += 8) PairStep(rows, c, state);
    if (c < w - 1) {
        Cover(a, m, b, out0, c, w - 1);
        Cover(m, b, d, out1, c, w - 1);
    }
    out0[0] = out0[w - 1] = 0;
    out1[0] = out1[w - 1] = 0;
    return stopped;
}

// The eight values that start k (1 to 7) values into x followed by y: the second row of a pair
// lies k values off the first's 32-byte boundaries, and this moves its outputs onto its own.
struct Realign {
    __m256i index;  // lane i takes lane (i - k) mod 8
    __m256i fromX;  // lanes below k
};

NUBILO_FILTER_AVX2_INLINE Realign MakeRealign(std::size_t k)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i shift = _mm256_set1_epi32(static_cast<int>(k));
    return {_mm256_and_si256(_mm256_sub_epi32(lanes, shift), _mm256_set1_epi32(7)), _mm256_cmpgt_epi32(shift, lanes)};
}

NUBILO_FILTER_AVX2_INLINE __m256i Join(__m256i x, __m256i y, const Realign& r)
{
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(y, r.index), _mm256_permutevar8x32_epi32(x, r.index),
                              r.fromX);
}

NUBILO_FILTER_AVX2_INLINE void Stream(Fixed12* p, __m256i v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v); }

// Narrower rows have too few whole 32-byte pieces between the ordinary chunks at their ends to
// stream.
inline constexpr std::size_t kMinStreamWidth = 64;

// Where StreamedRowPair's main loop ran: columns first to stopped - 1, 16 a turn.
struct StreamedSpan {
    std::size_t first, stopped;
};

// RowPair with streaming stores: each aligned 32 bytes of both rows that the main loop reaches
// bypasses the caches, the columns at both ends take ordinary stores. The loop's columns start at
// the first 32-byte boundary of out0 from column 9 (room for the ordinary chunks before it); out1,
// w values on, is realigned to its own boundaries. each(c, row0, row1) as for RowPair. The caller
// fences before the rows are read. At least 64 columns; out0 4-byte aligned.
template <typename Each = NoWork>
NUBILO_FILTER_AVX2_INLINE StreamedSpan StreamedRowPair(const std::uint32_t* a, Fixed12* out0, std::size_t w, Each each = {})
{
    const std::uint32_t* m = a + w;
    const std::uint32_t* b = m + w;
    const std::uint32_t* d = b + w;
    Fixed12* out1 = out0 + w;
    const auto base = reinterpret_cast<std::uintptr_t>(out0);
    std::size_t first = 9;
    while (((base + first * sizeof(Fixed12)) & 31u) != 0) ++first;
    const std::size_t k = w & 7;  // out1 + first lies k values past a boundary
    const PairRows rows{a, m, b, d, out0, out1};
    __m256i pair = _mm256_add_epi32(Load(m + first - 8), Load(b + first - 8));
    const __m256i prev0 = _mm256_add_epi32(Load(a + first - 8), pair);
    const __m256i prev1 = _mm256_add_epi32(pair, Load(d + first - 8));
    pair = _mm256_add_epi32(Load(m + first), Load(b + first));
    const __m256i cur0 = _mm256_add_epi32(Load(a + first), pair);
    const __m256i cur1 = _mm256_add_epi32(pair, Load(d + first));
    PairState state{Straddle(prev0, cur0), cur0, Straddle(prev1, cur1), cur1};
    const Realign realign = MakeRealign(k);
    // Row 1's first streamed piece starts at first - k + 8 (at first when k is 0).
    Cover(a, m, b, out0, 1, first);
    Cover(m, b, d, out1, 1, k == 0 ? first : first + 8 - k);
    __m256i last1 = _mm256_setzero_si256();  // row 1's outputs of the turn before
    std::size_t c = first;
    for (; c + 24 <= w; c += 16) {
        __m256i row0[2], row1[2];
        PairOutputs(rows, c, state, row0[0], row1[0]);
        PairOutputs(rows, c + 8, state, row0[1], row1[1]);
        Stream(out0 + c, row0[0]);
        Stream(out0 + c + 8, row0[1]);
        if (k == 0) {
            Stream(out1 + c, row1[0]);
            Stream(out1 + c + 8, row1[1]);
        } else {
            if (c != first) Stream(out1 + c - k, Join(last1, row1[0], realign));
            Stream(out1 + c + 8 - k, Join(row1[0], row1[1], realign));
            last1 = row1[1];
        }
        each(c, row0, row1);
    }
    // The rest of both rows; Cover needs eight columns, so it may write some again, with the same
    // values.
    Cover(a, m, b, out0, c < w - 9 ? c : w - 9, w - 1);
    Cover(m, b, d, out1, c - k < w - 9 ? c - k : w - 9, w - 1);
    out0[0] = out0[w - 1] = 0;
    out1[0] = out1[w - 1] = 0;
    return {first, c};
}

// One row on its own.
NUBILO_FILTER_AVX2_INLINE void Row(const std::uint32_t* a, Fixed12* out, std::size_t w)
{
    Cover(a, a + w, a + 2 * w, out, 1, w - 1);
    out[0] = out[w - 1] = 0;
}

}  // namespace nubilo::effect::avx2

#endif
