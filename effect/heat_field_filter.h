// The step's spread and fade: a 3x3 box filter over the padded heat grid.
#pragma once

#include "effect/fixed12.h"

#include <cstddef>
#include <cstdint>

namespace nubilo::effect {

// Told of each interior row of dst soon after the filter has finished it, while it is still in
// the caches: cells is the whole row (border cells included) and row its index. A filter with a
// sink always uses ordinary stores.
struct FinishedRowSink {
    void (*finished)(void* context, const Fixed12* cells, std::uint32_t row);
    void* context;
};

// Writes every cell of dst (width x height, row-major): border cells 0, each interior cell
// (S >> 5) * 3 with S the sum of its 3x3 neighbourhood in src. columnSums is scratch of
// FilterScratchSize(width) values. src and dst must not overlap. Sums wrap in 32 bits, so no input
// is undefined. With a sink, each interior row is handed to it in order, top to bottom.
std::size_t FilterScratchSize(std::uint32_t width);
void FilterHeatField(const Fixed12* src, Fixed12* dst, std::uint32_t width, std::uint32_t height,
                     std::uint32_t* columnSums, const FinishedRowSink* sink = nullptr);
// The same for rows first to end - 1 of dst only (1 <= first, end <= height - 1), every cell of
// them, from rows first - 1 to end of src: one band of the field, which other threads may fill
// beside it with scratch of their own. The top and bottom rows are the caller's. The sink is told
// the rows' indices in the whole field.
void FilterHeatFieldRows(const Fixed12* src, Fixed12* dst, std::uint32_t width, std::uint32_t height,
                         std::uint32_t first, std::uint32_t end, std::uint32_t* columnSums,
                         const FinishedRowSink* sink = nullptr);

}  // namespace nubilo::effect
