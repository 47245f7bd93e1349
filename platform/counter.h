// The high-resolution counter: a 64-bit count that grows with time, and its ticks per second.
// Where the readings come from (CounterSource) is part of the device contract.
#pragma once

#include "platform/win_types.h"

#include <cstdint>

namespace nubilo::platform {
// A gap longer than this between two readings means the program was not running (stopped, the
// machine suspended, a hidden browser tab), not that it was slow: the frame loop makes up at most this
// much of it.
inline constexpr std::int64_t kSleepGapNanoseconds = 1'000'000'000;
}  // namespace nubilo::platform

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
