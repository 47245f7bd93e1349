/*
 * Each draw steps one shared 32-bit state and returns its bits 16 to 30; state 1 gives 41.
 */
#include "platform/random.h"

#include <cstdint>

namespace nubilo::platform {
namespace {
std::uint32_t gState = 1;
}

int CrtRand()
{
    gState = gState * 214013u + 2531011u;  // unsigned: wraps modulo 2^32 by definition
    return static_cast<int>((gState >> 16) & 0x7FFFu);
}

void CrtSrand(unsigned seed) { gState = seed; }

unsigned CrtRandState() { return gState; }

}  // namespace nubilo::platform
