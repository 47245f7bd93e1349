#include "effect/store_calibration.h"

#include "diag/log.h"
#include "effect/fused_step.h"
#include "effect/heat_effect.h"
#include "effect/kernel_choice.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>

namespace nubilo::effect {

namespace {

StoreMeasurement gMeasurement;

// One fused step over the top rows of the first buffer into the second, the colours into the
// image, in seconds. The wall clock, not the program's counter: that one may be virtual.
double TimeStep(cHeatEffect& e, std::uint32_t rows, StoreChoice stores)
{
    ChooseStores(stores);
    const auto start = std::chrono::steady_clock::now();
    FilterAndMapHeatField(e.mHeat[0], e.mHeat[1], e.mGridWidth, rows, e.mFilterRow.get(), e.mPalette, e.mColourImage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

}  // namespace

void CalibrateStoresOnce(cHeatEffect& e)
{
    if (gMeasurement.made || ChosenStores() != StoreChoice::Measured || !UsingAvx2Kernels()) return;
    if (e.mCellCount < kMinStreamCells || e.mGridWidth < 3 || e.mGridHeight < 3 || e.mHeat[0] == nullptr) return;
    // Half the field, or the least that is still too large for the caches: quicker, and it tells
    // the same.
    const std::uint32_t enough = static_cast<std::uint32_t>(kMinStreamCells / e.mGridWidth) + 1;
    const std::uint32_t rows = std::min(e.mGridHeight, std::max(enough, e.mGridHeight / 2));
    TimeStep(e, rows, StoreChoice::Streaming);  // the first touch of the image's pages, not counted
    double plain = std::numeric_limits<double>::infinity();
    double streaming = plain;
    for (int round = 0; round < 2; ++round) {  // interleaved, so that both see the same machine
        plain = std::min(plain, TimeStep(e, rows, StoreChoice::Plain));
        streaming = std::min(streaming, TimeStep(e, rows, StoreChoice::Streaming));
    }
    ChooseStores(StoreChoice::Measured);
    SetStreamingMeasuredFaster(streaming < plain);
    gMeasurement = {true, plain, streaming, rows};
    LogMessage("Large field stores: %s (fused step over %u of %u rows: %.2f ms streaming, %.2f ms ordinary)\n",
               streaming < plain ? "streaming" : "ordinary", rows, e.mGridHeight, streaming * 1e3, plain * 1e3);
}

const StoreMeasurement& LastStoreMeasurement() { return gMeasurement; }

}  // namespace nubilo::effect
