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

}  // namespace

void ChooseKernels(KernelChoice choice) { gChoice = choice; }

bool UsingAvx2Kernels() { return gChoice == KernelChoice::Fastest && CpuHasAvx2(); }

}  // namespace nubilo::effect
