// The program's fixed simulation step, 136/4096 s (about 30 steps a second), stated once: the
// effect's step (kFrameStep), the device's step deadline and the virtual clock derive from it.
#pragma once

#include <cstdint>

namespace nubilo::platform {

// In 1/4096 s, the unit of the effect's Fixed12 seconds.
inline constexpr std::int32_t kStepIn4096ths = 136;

// The step in nanoseconds of the real clock, exactly: 4096 divides 136 x 10^9.
inline constexpr std::int64_t kStepNanoseconds = std::int64_t{kStepIn4096ths} * 1'000'000'000 / 4096;
static_assert(std::int64_t{kStepIn4096ths} * 1'000'000'000 % 4096 == 0);

}  // namespace nubilo::platform
