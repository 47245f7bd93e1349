// The per-step kernels (filter, colour mapping) come in a portable version and, where the CPU has
// it, an AVX2 version; both give the same bits. Tests run each one against the plain references.
// The AVX2 filter writes large fields either with ordinary stores or with streaming stores, which
// skip reading each line before writing it; which of the two is faster depends on the CPU model,
// so it is measured once (see CalibrateStoresOnce) rather than assumed.
#pragma once

#include <cstddef>

namespace nubilo::effect {

enum class KernelChoice {
    Fastest,   // AVX2 where the CPU has it (the default)
    Portable,  // the plain C++ kernels only
};

void ChooseKernels(KernelChoice choice);
KernelChoice ChosenKernels();

// True when the AVX2 kernels run (chosen and supported). In WebAssembly, Fastest picks the SIMD
// colour mapping instead.
bool UsingAvx2Kernels();

enum class StoreChoice {
    Measured,   // large fields streamed when the measurement found streaming faster (the default)
    Plain,      // ordinary stores at every size
    Streaming,  // streaming stores at every size the kernel can stream (tests, benchmarks)
};

void ChooseStores(StoreChoice choice);
StoreChoice ChosenStores();

// Fields of at least this many cells no longer fit the caches twice over; only they may be
// streamed under StoreChoice::Measured.
inline constexpr std::size_t kMinStreamCells = std::size_t{1} << 22;

// What the stores write: the field alone (the filter on its own, as in a step with no interior to
// map and in the benchmarks) or the field and the image (the fused step). Each may win on its own.
enum class StoreUse { Filter, FusedStep };

// The measurement's verdict for large fields; until one is made, ordinary stores.
void SetStreamingMeasuredFaster(StoreUse use, bool faster);
bool StreamingMeasuredFaster(StoreUse use);

// Whether the AVX2 kernels stream a field of this many cells.
bool StoresAreStreamed(std::size_t cells, StoreUse use);

}  // namespace nubilo::effect
