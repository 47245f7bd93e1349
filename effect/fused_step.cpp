#include "effect/fused_step.h"

#include "effect/band_pool.h"
#include "effect/colour_mapping.h"
#include "effect/colour_mapping_avx2.h"
#include "effect/heat_field_filter.h"
#include "effect/heat_field_filter_avx2.h"
#include "effect/kernel_choice.h"

#include <cstddef>
#include <cstring>

namespace nubilo::effect {

namespace {

struct Rows {
    const ColourMapper* mapper;
    RGB565* image;
    std::size_t width;  // display pixels a row
};

void MapFinishedRow(void* context, const Fixed12* cells, std::uint32_t row)
{
    const auto& rows = *static_cast<const Rows*>(context);
    rows.mapper->MapRow(cells + 1, rows.width, rows.image + (row - 1) * rows.width);
}

#if defined(__x86_64__)
#define NUBILO_FUSED_AVX2 1

// Narrower rows take the row-by-row path: the tail of a mapped row is one overlapping group.
constexpr std::size_t kMinInterleavedPixels = 32;

// Cells from to w - 2 of a finished row to their pixels (cell c to image[c - 1]); fewer than 32
// start earlier, overlapping pixels already written, with the same values.
__attribute__((target("avx2"), always_inline)) inline void MapTail(const Fixed12* cells, std::size_t from,
                                                                   std::size_t w, const avx2::ShuffleTables& t,
                                                                   RGB565* image)
{
    const std::size_t start = from < w - 33 ? from : w - 33;
    avx2::MapRow(cells + start, w - 1 - start, t, image + start - 1);
}

// Both kernels fill rows 1 to h - 2 of the view they are given, and map them to the image's rows 0
// to h - 3; the view's first and last rows are the caller's.

// The filter's row pairs with the mapping of the pair before woven into the same loop: the
// mapping's shuffles then run while the filter's loads wait on memory, instead of after them.
// Ordinary stores only.
__attribute__((target("avx2"))) void FilterAndMapAvx2(const std::uint32_t* src, Fixed12* dst, std::size_t w,
                                                      std::size_t h, const avx2::ShuffleTables& t, RGB565* image)
{
    const std::size_t pixels = w - 2;
    std::size_t r = 1;
    for (; r + 2 < h; r += 2) {
        Fixed12* out0 = dst + r * w;
        if (r == 1) {
            avx2::RowPair(src, out0, w);
            continue;
        }
        const Fixed12* prev0 = out0 - 2 * w;
        const Fixed12* prev1 = out0 - w;
        RGB565* image0 = image + (r - 3) * pixels;
        RGB565* image1 = image0 + pixels;
        const std::size_t stopped = avx2::RowPair(src + (r - 1) * w, out0, w, [&](std::size_t c) __attribute__((target("avx2"), always_inline)) {
            const Fixed12* in[2] = {prev0 + c, prev1 + c};
            RGB565* out[2] = {image0 + c - 1, image1 + c - 1};
            avx2::MapHalves<1>(in, t, out);
        });
        MapTail(prev0, stopped, w, t, image0);
        MapTail(prev1, stopped, w, t, image1);
    }
    if (r > 1) {  // the last pair
        MapTail(dst + (r - 2) * w, 1, w, t, image + (r - 3) * pixels);
        MapTail(dst + (r - 1) * w, 1, w, t, image + (r - 2) * pixels);
    }
    if (r + 1 < h) {  // an odd number of interior rows leaves one
        avx2::Row(src + (r - 1) * w, dst + r * w, w);
        MapTail(dst + r * w, 1, w, t, image + (r - 1) * pixels);
    }
}

// The same with streaming stores for the field. Its rows go to memory past the caches, where the
// mapping could not read them back soon, so each row pair is also kept in the scratch (ordinary
// stores, which stay cached) and mapped from there while the next pair is filtered. The image
// keeps ordinary stores. scratch holds two row pairs.
__attribute__((target("avx2"))) void FilterAndMapAvx2Streamed(const std::uint32_t* src, Fixed12* dst, std::size_t w,
                                                              std::size_t h, const avx2::ShuffleTables& t,
                                                              RGB565* image, Fixed12* scratch)
{
    const std::size_t pixels = w - 2;
    std::size_t r = 1;
    for (; r + 2 < h; r += 2) {
        Fixed12* const kept = scratch + ((r >> 1) & 1) * 2 * w;       // this pair's two rows
        const Fixed12* const before = scratch + (~(r >> 1) & 1) * 2 * w;  // the pair before's
        const bool mapBefore = r > 1;
        RGB565* const image0 = mapBefore ? image + (r - 3) * pixels : image;  // the pair before's pixels
        RGB565* const image1 = image0 + pixels;
        const std::uint32_t* a = src + (r - 1) * w;
        const avx2::StreamedSpan span = avx2::StreamedRowPair(
            a, dst + r * w, w,
            [&](std::size_t c, const __m256i* row0, const __m256i* row1)
                __attribute__((target("avx2"), always_inline)) {
                    avx2::Store(kept + c, row0[0]);
                    avx2::Store(kept + c + 8, row0[1]);
                    avx2::Store(kept + w + c, row1[0]);
                    avx2::Store(kept + w + c + 8, row1[1]);
                    if (mapBefore) {
                        const Fixed12* in[2] = {before + c, before + w + c};
                        RGB565* out[2] = {image0 + c - 1, image1 + c - 1};
                        avx2::MapHalves<1>(in, t, out);
                    }
                });
        // The columns the main loop did not reach, into the kept rows as well: computed again rather
        // than read back from the field, whose lines beside them went out streamed.
        const std::uint32_t* m = a + w;
        const std::uint32_t* b = m + w;
        const std::uint32_t* d = b + w;
        const std::size_t tail = span.stopped < w - 9 ? span.stopped : w - 9;
        avx2::Cover(a, m, b, kept, 1, span.first);
        avx2::Cover(m, b, d, kept + w, 1, span.first);
        avx2::Cover(a, m, b, kept, tail, w - 1);
        avx2::Cover(m, b, d, kept + w, tail, w - 1);
        if (mapBefore) {  // and the pair before's pixels outside this loop's columns
            avx2::MapGroups<1>(before + 1, t, image0);
            avx2::MapGroups<1>(before + w + 1, t, image1);
            MapTail(before, span.stopped, w, t, image0);
            MapTail(before + w, span.stopped, w, t, image1);
        }
    }
    if (r > 1) {  // the last pair
        const Fixed12* last = scratch + ((r >> 1) & 1 ? 0 : 2 * w);
        MapTail(last, 1, w, t, image + (r - 3) * pixels);
        MapTail(last + w, 1, w, t, image + (r - 2) * pixels);
    }
    if (r + 1 < h) {  // an odd number of interior rows leaves one, with ordinary stores
        avx2::Row(src + (r - 1) * w, dst + r * w, w);
        MapTail(dst + r * w, 1, w, t, image + (r - 1) * pixels);
    }
    _mm_sfence();  // streamed stores are weakly ordered: finish them before the field is read
}
#endif

// One step's fused pass, shared by the bands of a pool.
struct Pass {
    const Fixed12* src;
    Fixed12* dst;
    std::uint32_t width, height;
    std::uint32_t* columnSums;  // FilterScratchSize(width) values for each thread of the pool
    const ColourMapper* mapper;
    RGB565* image;
};

// Rows first to end - 1 of the field, filtered and mapped: views of the kernels' own shape, with
// the stores the whole field's size calls for.
void FilterAndMapRows(const Pass& p, std::size_t first, std::size_t end, std::uint32_t* columnSums)
{
    if (first >= end) return;
    const std::size_t w = p.width;
    const std::size_t pixels = w - 2;
#ifdef NUBILO_FUSED_AVX2
    const std::size_t cells = w * p.height;
    const std::size_t view = (first - 1) * w;
    const std::size_t viewRows = end - first + 2;
    const auto* src = reinterpret_cast<const std::uint32_t*>(p.src) + view;
    RGB565* const image = p.image + (first - 1) * pixels;
    const auto* tables = reinterpret_cast<const avx2::ShuffleTables*>(p.mapper->VectorTables());
    if (tables != nullptr && w >= avx2::kMinStreamWidth && StoresAreStreamed(cells, StoreUse::FusedStep)) {
        FilterAndMapAvx2Streamed(src, p.dst + view, w, viewRows, *tables, image, reinterpret_cast<Fixed12*>(columnSums));
        return;
    }
    if (tables != nullptr && w >= kMinInterleavedPixels + 2 && !StoresAreStreamed(cells, StoreUse::FusedStep)) {
        FilterAndMapAvx2(src, p.dst + view, w, viewRows, *tables, image);
        return;
    }
#endif
    Rows rows{p.mapper, p.image, pixels};
    const FinishedRowSink sink{MapFinishedRow, &rows};
    FilterHeatFieldRows(p.src, p.dst, p.width, p.height, static_cast<std::uint32_t>(first),
                        static_cast<std::uint32_t>(end), columnSums, &sink);
}

void FilterAndMapBand(void* context, unsigned band, unsigned bands, unsigned worker)
{
    const Pass& p = *static_cast<const Pass*>(context);
    const RowBand rows = BandOfRows(p.height, band, bands);
    FilterAndMapRows(p, rows.first, rows.end, p.columnSums + worker * FilterScratchSize(p.width));
}

}  // namespace

void FilterAndMapHeatField(const Fixed12* src, Fixed12* dst, std::uint32_t width, std::uint32_t height,
                           std::uint32_t* columnSums, const RGB565* palette, RGB565* image, BandPool* bands)
{
    if (width < 3 || height < 3) {  // no interior: nothing to map
        FilterHeatField(src, dst, width, height, columnSums);
        return;
    }
    const ColourMapper mapper(palette);
    Pass pass{src, dst, width, height, columnSums, &mapper, image};
    std::memset(dst, 0, std::size_t{width} * sizeof(Fixed12));
    if (bands != nullptr && bands->Threads() > 1)
        bands->Run(FilterAndMapBand, &pass);
    else
        FilterAndMapRows(pass, 1, height - 1, columnSums);
    std::memset(dst + std::size_t{height - 1} * width, 0, std::size_t{width} * sizeof(Fixed12));
}

}  // namespace nubilo::effect
