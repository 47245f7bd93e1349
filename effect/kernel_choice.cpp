/*
 * Answers which kernels run and whether they stream, from process-wide settings, the CPU's
 * abilities and recorded measurements. Settings are read afresh at each query, so a change applies
 * from the next one.
 */
#include "effect/kernel_choice.h"

namespace nubilo::effect {

namespace {

bool CpuHasAvx2()
{
#if defined(__x86_64__)
    // The static keeps the answer, so the CPU is asked only once.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
#else
    return false;
#endif
}

KernelChoice gChoice = KernelChoice::Fastest;
StoreChoice gStores = StoreChoice::Measured;
// A further StoreUse value needs a further element; the index is unchecked.
bool gStreamingFaster[2] = {false, false};  // by StoreUse

}  // namespace

void ChooseKernels(KernelChoice choice) { gChoice = choice; }
KernelChoice ChosenKernels() { return gChoice; }

bool UsingAvx2Kernels() { return gChoice == KernelChoice::Fastest && CpuHasAvx2(); }

void ChooseStores(StoreChoice choice) { gStores = choice; }
StoreChoice ChosenStores() { return gStores; }

void SetStreamingMeasuredFaster(StoreUse use, bool faster) { gStreamingFaster[static_cast<int>(use)] = faster; }
bool StreamingMeasuredFaster(StoreUse use) { return gStreamingFaster[static_cast<int>(use)]; }

bool StoresAreStreamed(std::size_t cells, StoreUse use)
{
    switch (gStores) {
    case StoreChoice::Plain: return false;
    case StoreChoice::Streaming: return true;
    case StoreChoice::Measured: break;
    }
    // A 2048 x 2048 field just reaches the minimum, yet streams only if this use's verdict is
    // true.
    return cells >= kMinStreamCells && StreamingMeasuredFaster(use);
}

}  // namespace nubilo::effect
