// The kernel and store choices by name where a test reports its parameter.
#pragma once

#include "effect/kernel_choice.h"

#include <ostream>

namespace nubilo::effect {

inline void PrintTo(KernelChoice choice, std::ostream* os)
{
    *os << (choice == KernelChoice::Fastest ? "Fastest" : "Portable");
}

inline void PrintTo(StoreChoice choice, std::ostream* os)
{
    *os << (choice == StoreChoice::Measured ? "Measured" : choice == StoreChoice::Plain ? "Plain" : "Streaming");
}

}  // namespace nubilo::effect
