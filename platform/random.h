// The runtime's random source: 15-bit integers from the classic linear congruential generator,
// never seeded by the program, so every run draws the same sequence.
#pragma once

namespace nubilo::platform {

int CrtRand();                        // 0 to 32767
void CrtSrand(unsigned seed);         // the generator starts as if seeded with 1
unsigned CrtRandState();              // for tests that must restore the sequence

}  // namespace nubilo::platform
