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

// One fused step from the first buffer into the second, the colours into the image, in seconds.
// The wall clock, not the program's counter: that one may be virtual.
double TimeStep(cHeatEffect& e, StoreChoice stores)
{
    ChooseStores(stores);
    const auto start = std::chrono::steady_clock::now();
    FilterAndMapHeatField(e.mHeat[0], e.mHeat[1], e.mGridWidth, e.mGridHeight, e.mFilterRow.get(), e.mPalette,
                          e.mColourImage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

}  // namespace

void CalibrateStoresOnce(cHeatEffect& e)
{
    if (gMeasurement.made || ChosenStores() != StoreChoice::Measured || !UsingAvx2Kernels()) return;
    if (e.mCellCount < kMinStreamCells || e.mGridWidth < 3 || e.mGridHeight < 3 || e.mHeat[0] == nullptr) return;
    TimeStep(e, StoreChoice::Streaming);  // the first touch of the image's pages, not counted
    double plain = std::numeric_limits<double>::infinity();
    double streaming = plain;
    for (int round = 0; round < 2; ++round) {  // interleaved, so that both see the same machine
        plain = std::min(plain, TimeStep(e, StoreChoice::Plain));
        streaming = std::min(streaming, TimeStep(e, StoreChoice::Streaming));
    }
    ChooseStores(StoreChoice::Measured);
    SetStreamingMeasuredFaster(streaming < plain);
    gMeasurement = {true, plain, streaming};
    LogMessage("Large field stores: %s (fused step %.2f ms streaming, %.2f ms ordinary)\n",
               streaming < plain ? "streaming" : "ordinary", streaming * 1e3, plain * 1e3);
}

const StoreMeasurement& LastStoreMeasurement() { return gMeasurement; }

}  // namespace nubilo::effect
