/*
 * Serves the two performance-counter calls from one replaceable source, by default the host's
 * steady clock. Readings taken before and after a change of source can't be compared, as origin
 * and rate may differ.
 */
#include "platform/counter.h"

#include "platform/device_backend.h"

#include <chrono>

namespace nubilo::platform {
namespace {

class RealClock final : public CounterSource {
public:
    std::int64_t Read() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Must match the unit Read casts to: 1,500,000,000 counts are 1.5 seconds.
    std::int64_t Frequency() override { return 1'000'000'000; }
};

RealClock gRealClock;
CounterSource* gSource = &gRealClock;

}  // namespace

// Keeps gSource non-null, which the counter calls below rely on.
void SetCounterSource(CounterSource* source) { gSource = source != nullptr ? source : &gRealClock; }

}  // namespace nubilo::platform

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (count == nullptr) return FALSE;
    count->QuadPart = nubilo::platform::gSource->Read();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = nubilo::platform::gSource->Frequency();
    return TRUE;
}
