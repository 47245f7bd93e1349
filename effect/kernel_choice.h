// The per-step kernels (filter, colour mapping) come in a portable version and, where the CPU has
// it, an AVX2 version; both give the same bits. Tests run each one against the plain references.
#pragma once

namespace nubilo::effect {

enum class KernelChoice {
    Fastest,   // AVX2 where the CPU has it (the default)
    Portable,  // the plain C++ kernels only
};

void ChooseKernels(KernelChoice choice);

// True when the AVX2 kernels run (chosen and supported).
bool UsingAvx2Kernels();

}  // namespace nubilo::effect
