#include "effect/heat_field_filter.h"

#include "effect/heat_field_filter_avx2.h"
#include "effect/kernel_choice.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Every interior cell is (S >> 5) * 3 of its 3x3 sum S, every border cell 0. Sums are formed in
// unsigned arithmetic so that they wrap without undefined behaviour.
//
// Two kernels, bit-exact with each other, picked once at run time:
// - portable: per pair of rows, the column sums of both rows (sharing the middle pair of cells)
//   go into a row buffer, then a three-tap horizontal sum; plain loops that GCC vectorises.
// - AVX2: the same sums kept in registers, the horizontal neighbours formed by lane shifts, so a
//   cell costs two loads and one store. A field too large for the caches may be written with
//   streaming stores (see StoresAreStreamed), which do not read each line before writing it: whole 32-byte
//   pieces, the ends of each row with ordinary stores. Only without a sink: a streamed row is not
//   in the caches for it to read.

namespace nubilo::effect {

namespace {

#define NUBILO_ALWAYS_INLINE inline __attribute__((always_inline))

// row counts from the top of the view a kernel was given; base is that view's first row in the field.
struct Sink {
    const FinishedRowSink* sink;
    std::size_t base;
};

void Finished(const Sink& sink, const Fixed12* cells, std::size_t row)
{
    if (sink.sink != nullptr) sink.sink->finished(sink.sink->context, cells, static_cast<std::uint32_t>(sink.base + row));
}

NUBILO_ALWAYS_INLINE void HorizontalPass(const std::uint32_t* __restrict sums, Fixed12* __restrict out,
                                         std::size_t width)
{
    for (std::size_t c = 1; c + 1 < width; ++c) {
        const auto boxSum = static_cast<std::int32_t>(sums[c - 1] + sums[c] + sums[c + 1]);
        out[c] = (boxSum >> 5) * 3;  // |boxSum >> 5| < 2^26: the product cannot overflow
    }
}

void FilterPortable(const std::uint32_t* __restrict src, Fixed12* __restrict dst, std::size_t w, std::size_t h,
                    std::uint32_t* __restrict sums0, std::uint32_t* __restrict sums1, const Sink& sink)
{
    std::size_t r = 1;
    for (; r + 2 < h; r += 2) {  // rows r and r + 1 are both interior
        const std::uint32_t* __restrict above = src + (r - 1) * w;
        const std::uint32_t* __restrict upper = above + w;
        const std::uint32_t* __restrict lower = upper + w;
        const std::uint32_t* __restrict below = lower + w;
        for (std::size_t c = 0; c < w; ++c) {
            const std::uint32_t pair = upper[c] + lower[c];
            sums0[c] = above[c] + pair;
            sums1[c] = pair + below[c];
        }
        HorizontalPass(sums0, dst + r * w, w);
        HorizontalPass(sums1, dst + (r + 1) * w, w);
        Finished(sink, dst + r * w, r);
        Finished(sink, dst + (r + 1) * w, r + 1);
    }
    if (r + 1 < h) {  // an odd number of interior rows leaves one
        const std::uint32_t* __restrict above = src + (r - 1) * w;
        const std::uint32_t* __restrict middle = above + w;
        const std::uint32_t* __restrict below = middle + w;
        for (std::size_t c = 0; c < w; ++c) sums0[c] = above[c] + middle[c] + below[c];
        HorizontalPass(sums0, dst + r * w, w);
        Finished(sink, dst + r * w, r);
    }
}

#if defined(__x86_64__)
#define NUBILO_FILTER_AVX2 1

// Fields wider than this use the vector kernel; narrower ones have no room for its chunks.
constexpr std::size_t kMinVectorWidth = 10;
#define NUBILO_AVX2 __attribute__((target("avx2"))) NUBILO_ALWAYS_INLINE

using avx2::Cover;
using avx2::Column;
using avx2::Row;
using avx2::RowPair;
using avx2::Straddle;
using avx2::BoxOutputs;

// One row with its whole cache lines streamed; the partial lines at both ends take ordinary stores.
NUBILO_AVX2 void StreamedRow(const std::uint32_t* a, Fixed12* out, std::size_t w)
{
    const std::uint32_t* m = a + w;
    const std::uint32_t* b = m + w;
    const auto base = reinterpret_cast<std::uintptr_t>(out);
    std::size_t first = 9;  // room for ordinary chunks before and after the streamed part
    while (((base + first * sizeof(Fixed12)) & 63u) != 0) ++first;
    std::size_t last = w - 9;
    while (((base + last * sizeof(Fixed12)) & 63u) != 0) --last;
    if ((base & 3u) != 0 || last < first + 16) {
        Row(a, out, w);
        return;
    }
    Cover(a, m, b, out, 1, first);
    __m256i cur = Column(a, m, b, first);
    __m256i before = Straddle(Column(a, m, b, first - 8), cur);
    for (std::size_t c = first; c < last; c += 8) {
        const __m256i next = Column(a, m, b, c + 8);
        const __m256i after = Straddle(cur, next);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out + c), BoxOutputs(before, cur, after));
        before = after;
        cur = next;
    }
    Cover(a, m, b, out, last, w - 1);
    out[0] = out[w - 1] = 0;
}

// fieldCells: of the whole field, which decides the stores, where the view is one band of it.
__attribute__((target("avx2"))) void FilterAvx2(const std::uint32_t* src, Fixed12* dst, std::size_t w,
                                                std::size_t h, std::size_t fieldCells, const Sink& sink)
{
    if (w >= avx2::kMinStreamWidth && StoresAreStreamed(fieldCells, StoreUse::Filter) && sink.sink == nullptr) {
        std::size_t r = 1;
        for (; r + 2 < h; r += 2) avx2::StreamedRowPair(src + (r - 1) * w, dst + r * w, w);
        if (r + 1 < h) StreamedRow(src + (r - 1) * w, dst + r * w, w);  // an odd number of rows leaves one
        _mm_sfence();  // streamed stores are weakly ordered: finish them before the field is read
        return;
    }
    // Rows reach the sink one step late: read at once, a short row would still sit in the store
    // queue, and loads that straddle pending stores wait for them.
    std::size_t r = 1;
    for (; r + 2 < h; r += 2) {
        RowPair(src + (r - 1) * w, dst + r * w, w);
        if (r > 1) {
            Finished(sink, dst + (r - 2) * w, r - 2);
            Finished(sink, dst + (r - 1) * w, r - 1);
        }
    }
    if (r > 1) {
        Finished(sink, dst + (r - 2) * w, r - 2);
        Finished(sink, dst + (r - 1) * w, r - 1);
    }
    if (r + 1 < h) {
        Row(src + (r - 1) * w, dst + r * w, w);
        Finished(sink, dst + r * w, r);
    }
}

#endif

// Rows 1 to h - 2 of the view, every cell of them; its first and last rows are left alone, so
// that views of neighbouring bands may be filled at the same time.
void FilterInterior(const std::uint32_t* cells, Fixed12* dst, std::size_t w, std::size_t h, std::size_t fieldCells,
                    std::uint32_t* columnSums, const Sink& sink)
{
#ifdef NUBILO_FILTER_AVX2
    if (w >= kMinVectorWidth && UsingAvx2Kernels()) {
        FilterAvx2(cells, dst, w, h, fieldCells, sink);
        return;
    }
#else
    (void)fieldCells;
#endif
    for (std::size_t r = 1; r + 1 < h; ++r) dst[r * w] = dst[r * w + w - 1] = 0;
    if (w >= 3) FilterPortable(cells, dst, w, h, columnSums, columnSums + w, sink);
}

}  // namespace

// Two rows of column sums for the portable kernel; two row pairs for the streamed fused step.
std::size_t FilterScratchSize(std::uint32_t width) { return 4 * static_cast<std::size_t>(width); }

void FilterHeatField(const Fixed12* src, Fixed12* dst, std::uint32_t width, std::uint32_t height,
                     std::uint32_t* columnSums, const FinishedRowSink* sink)
{
    const std::size_t w = width;
    const std::size_t h = height;
    if (w == 0 || h == 0) return;
    std::memset(dst, 0, w * sizeof(Fixed12));
    if (h >= 3) FilterInterior(reinterpret_cast<const std::uint32_t*>(src), dst, w, h, w * h, columnSums, {sink, 0});
    if (h >= 2) std::memset(dst + (h - 1) * w, 0, w * sizeof(Fixed12));
}

void FilterHeatFieldRows(const Fixed12* src, Fixed12* dst, std::uint32_t width, std::uint32_t height,
                         std::uint32_t first, std::uint32_t end, std::uint32_t* columnSums,
                         const FinishedRowSink* sink)
{
    if (width == 0 || first < 1 || end > height - 1 || first >= end) return;
    const std::size_t w = width;
    const std::size_t view = (first - 1) * w;
    FilterInterior(reinterpret_cast<const std::uint32_t*>(src) + view, dst + view, w, end - first + 2,
                   w * height, columnSums, {sink, first - 1});
}

}  // namespace nubilo::effect
