#include "effect/fused_step.h"

#include "effect/colour_mapping.h"
#include "effect/heat_field_filter.h"

#include <cstddef>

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

}  // namespace

void FilterAndMapHeatField(const Fixed12* src, Fixed12* dst, std::uint32_t width, std::uint32_t height,
                           std::uint32_t* columnSums, const RGB565* palette, RGB565* image)
{
    const ColourMapper mapper(palette);
    Rows rows{&mapper, image, width >= 2 ? width - 2 : 0};
    const FinishedRowSink sink{MapFinishedRow, &rows};
    FilterHeatField(src, dst, width, height, columnSums, &sink);
}

}  // namespace nubilo::effect
