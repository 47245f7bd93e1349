// The headless device's counter: every reading after the first is one step and one tick later,
// so each pass of the frame loop (one reading) finds a step due, whatever the host's speed.
#pragma once

#include "platform/device_backend.h"
#include "platform/step_length.h"

namespace nubilo::device {

class VirtualClock final : public platform::CounterSource {
public:
    // Ticks of 1/4096 ms: a step is a whole number of ticks (136,000), and each reading adds one
    // more so the elapsed time, in single precision, is strictly more than a step.
    static constexpr std::int64_t kFrequency = 4'096'000;
    static constexpr std::int64_t kAdvance = std::int64_t{platform::kStepIn4096ths} * (kFrequency / 4096) + 1;

    std::int64_t Read() override
    {
        if (mStarted) mNow += kAdvance;
        mStarted = true;
        return mNow;
    }
    std::int64_t Frequency() override { return kFrequency; }

private:
    std::int64_t mNow = 0;
    bool mStarted = false;
};

}  // namespace nubilo::device
