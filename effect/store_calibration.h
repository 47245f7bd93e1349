// Whether the filter alone and the fused step write a large field faster with streaming or with
// ordinary stores, measured once per process on the effect's own buffers.
#pragma once

#include <cstdint>

class cHeatEffect;

namespace nubilo::effect {

struct StoreTimes {
    double plainSeconds = 0.0;      // the faster of the passes with ordinary stores
    double streamingSeconds = 0.0;  // ... and with streaming stores
};

struct StoreMeasurement {
    bool made = false;
    StoreTimes filter;     // the filter alone
    StoreTimes fusedStep;  // the filter with the colour mapping into the image
    std::uint32_t rows = 0;  // of the field, from the top, that the passes covered
};

// On a field large enough to be streamed, with the AVX2 kernels and StoreChoice::Measured, and
// only the first time: times the filter alone and the fused step both ways on the effect's
// buffers (they are zero then, and stay zero), keeps the faster of each and writes one line on
// the debug output. Nine passes over half the field (at least kMinStreamCells cells of it);
// nothing is allocated.
void CalibrateStoresOnce(cHeatEffect& effect);

const StoreMeasurement& LastStoreMeasurement();

}  // namespace nubilo::effect
