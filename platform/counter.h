// The high-resolution counter: a 64-bit count that grows with time, and its ticks per second.
#pragma once

#include "platform/win_types.h"

#include <cstdint>

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

namespace nubilo::platform {

// Where the counter's readings come from. The default is the host's monotonic clock in
// nanoseconds; the headless device installs a virtual clock, tests install fakes.
class CounterSource {
public:
    virtual ~CounterSource() = default;
    virtual std::int64_t Read() = 0;
    virtual std::int64_t Frequency() = 0;
};

// nullptr restores the real clock. The source is not owned.
void SetCounterSource(CounterSource* source);

}  // namespace nubilo::platform
