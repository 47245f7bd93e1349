#include "effect/kernel_choice.h"

namespace nubilo::effect {

namespace {

bool CpuHasAvx2()
{
#if defined(__x86_64__)
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
#else
    return false;
#endif
}

KernelChoice gChoice = KernelChoice::Fastest;
StoreChoice gStores = StoreChoice::Measured;
bool gStreamingFaster = false;

}  // namespace

void ChooseKernels(KernelChoice choice) { gChoice = choice; }

bool UsingAvx2Kernels() { return gChoice == KernelChoice::Fastest && CpuHasAvx2(); }

void ChooseStores(StoreChoice choice) { gStores = choice; }
StoreChoice ChosenStores() { return gStores; }

void SetStreamingMeasuredFaster(bool faster) { gStreamingFaster = faster; }
bool StreamingMeasuredFaster() { return gStreamingFaster; }

bool StreamStores(std::size_t cells)
{
    switch (gStores) {
    case StoreChoice::Plain: return false;
    case StoreChoice::Streaming: return true;
    case StoreChoice::Measured: break;
    }
    return cells >= kMinStreamCells && gStreamingFaster;
}

}  // namespace nubilo::effect
