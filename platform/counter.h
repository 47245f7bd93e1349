// The high-resolution counter: a 64-bit count that grows with time, and its ticks per second.
// Where the readings come from (CounterSource) is part of the device contract.
#pragma once

#include "platform/win_types.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
