#include "effect/store_calibration.h"

#include "diag/log.h"
#include "effect/fused_step.h"
#include "effect/heat_field_filter.h"
#include "effect/heat_effect.h"
#include "effect/kernel_choice.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>

namespace nubilo::effect {

namespace {

StoreMeasurement gMeasurement;

// One pass over the top rows of the first buffer into the second (with the colours into the image
// for the fused step), in seconds. The wall clock, not the program's counter: that one may be
// virtual.
double TimePass(cHeatEffect& e, std::uint32_t rows, StoreUse use, StoreChoice stores)
{
    ChooseStores(stores);
    const auto start = std::chrono::steady_clock::now();
    if (use == StoreUse::FusedStep)
        FilterAndMapHeatField(e.mHeat[0], e.mHeat[1], e.mGridWidth, rows, e.mFilterRow.get(), e.mPalette,
                              e.mColourImage, e.mBands.get());
    else
        FilterHeatField(e.mHeat[0], e.mHeat[1], e.mGridWidth, rows, e.mFilterRow.get());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// Twice each way, interleaved, so that both see the same machine.
StoreTimes Measure(cHeatEffect& e, std::uint32_t rows, StoreUse use)
{
    StoreTimes times{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (int round = 0; round < 2; ++round) {
        times.plainSeconds = std::min(times.plainSeconds, TimePass(e, rows, use, StoreChoice::Plain));
        times.streamingSeconds = std::min(times.streamingSeconds, TimePass(e, rows, use, StoreChoice::Streaming));
    }
    return times;
}

bool StreamingWon(const StoreTimes& t) { return t.streamingSeconds < t.plainSeconds; }
const char* Verdict(const StoreTimes& t) { return StreamingWon(t) ? "streaming" : "ordinary"; }

}  // namespace

void CalibrateStoresOnce(cHeatEffect& e)
{
    if (gMeasurement.made || ChosenStores() != StoreChoice::Measured || !UsingAvx2Kernels()) return;
    if (e.mCellCount < kMinStreamCells || e.mGridWidth < 3 || e.mGridHeight < 3 || e.mHeat[0] == nullptr) return;
    // Half the field, or the least that is still too large for the caches: quicker, and it tells
    // the same.
    const std::uint32_t enough = static_cast<std::uint32_t>(kMinStreamCells / e.mGridWidth) + 1;
    const std::uint32_t rows = std::min(e.mGridHeight, std::max(enough, e.mGridHeight / 2));
    // The first touch of the pages of both buffers and the image, not counted.
    TimePass(e, rows, StoreUse::FusedStep, StoreChoice::Streaming);
    const StoreTimes fused = Measure(e, rows, StoreUse::FusedStep);
    const StoreTimes filter = Measure(e, rows, StoreUse::Filter);
    ChooseStores(StoreChoice::Measured);
    SetStreamingMeasuredFaster(StoreUse::FusedStep, StreamingWon(fused));
    SetStreamingMeasuredFaster(StoreUse::Filter, StreamingWon(filter));
    gMeasurement = {true, filter, fused, rows};
    LogMessage("Large field stores: fused step %s (%.2f ms streaming, %.2f ms ordinary), filter alone %s (%.2f ms "
               "streaming, %.2f ms ordinary), over %u of %u rows\n",
               Verdict(fused), fused.streamingSeconds * 1e3, fused.plainSeconds * 1e3, Verdict(filter),
               filter.streamingSeconds * 1e3, filter.plainSeconds * 1e3, rows, e.mGridHeight);
}

const StoreMeasurement& LastStoreMeasurement() { return gMeasurement; }

}  // namespace nubilo::effect
