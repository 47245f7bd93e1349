// Whether the fused step writes a large field faster with streaming or with ordinary stores,
// measured once per process on the effect's own buffers.
#pragma once

#include <cstdint>

class cHeatEffect;

namespace nubilo::effect {

struct StoreMeasurement {
    bool made = false;
    double plainSeconds = 0.0;      // the faster of the fused steps with ordinary stores
    double streamingSeconds = 0.0;  // ... and with streaming stores
    std::uint32_t rows = 0;         // of the field, from the top, that the steps covered
};

// On a field large enough to be streamed, with the AVX2 kernels and StoreChoice::Measured, and
// only the first time: times the fused step both ways on the effect's buffers (they are zero
// then, and stay zero), keeps the faster and writes one line on the debug output. Five passes
// over half the field (at least kMinStreamCells cells of it); nothing is allocated.
void CalibrateStoresOnce(cHeatEffect& effect);

const StoreMeasurement& LastStoreMeasurement();

}  // namespace nubilo::effect
