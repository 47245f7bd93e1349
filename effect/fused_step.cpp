#include "effect/fused_step.h"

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

void MapFinishedRow(void* context, const Fixed12* cells, std::uint32_t row, bool streamed)
{
    const auto& rows = *static_cast<const Rows*>(context);
    rows.mapper->MapRow(cells + 1, rows.width, rows.image + (row - 1) * rows.width, streamed);
}

#if defined(__x86_64__)
#define NUBILO_FUSED_AVX2 1

// Narrower rows take the row-by-row path: the tail of a mapped row is one overlapping group.
constexpr std::size_t kMinInterleavedPixels = 32;

// Cells from to w - 2 of a finished row to their pixels (cell c to image[c - 1]); the last group
// may overlap pixels already written, with the same values.
__attribute__((target("avx2"), always_inline)) inline void MapTail(const Fixed12* cells, std::size_t from,
                                                                   std::size_t w, const avx2::ShuffleTables& t,
                                                                   RGB565* image)
{
    std::size_t c = from;
    for (; c + 32 <= w - 1; c += 32) avx2::MapGroups<1>(cells + c, t, image + c - 1);
    if (c < w - 1) avx2::MapGroups<1>(cells + w - 33, t, image + w - 34);
}

// The filter's row pairs with the mapping of the pair before woven into the same loop: the
// mapping's shuffles then run while the filter's loads wait on memory, instead of after them.
// Ordinary stores only.
__attribute__((target("avx2"))) void FilterAndMapAvx2(const std::uint32_t* src, Fixed12* dst, std::size_t w,
                                                      std::size_t h, const avx2::ShuffleTables& t, RGB565* image)
{
    const std::size_t pixels = w - 2;
    std::memset(dst, 0, w * sizeof(Fixed12));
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
    std::memset(dst + (h - 1) * w, 0, w * sizeof(Fixed12));
}
#endif

}  // namespace

void FilterAndMapHeatField(const Fixed12* src, Fixed12* dst, std::uint32_t width, std::uint32_t height,
                           std::uint32_t* columnSums, const RGB565* palette, RGB565* image)
{
    const ColourMapper mapper(palette);
#ifdef NUBILO_FUSED_AVX2
    const std::size_t cells = std::size_t{width} * height;
    if (mapper.VectorTables() != nullptr && height >= 3 && width >= kMinInterleavedPixels + 2 &&
        !StreamStores(cells)) {
        FilterAndMapAvx2(reinterpret_cast<const std::uint32_t*>(src), dst, width, height,
                         *reinterpret_cast<const avx2::ShuffleTables*>(mapper.VectorTables()), image);
        return;
    }
#endif
    Rows rows{&mapper, image, width >= 2 ? width - 2 : 0};
    const FinishedRowSink sink{MapFinishedRow, &rows};
    FilterHeatField(src, dst, width, height, columnSums, &sink);
}

}  // namespace nubilo::effect
