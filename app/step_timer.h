// The frame loop's clock: real time from the counter, in fixed steps of kFrameStep.
#pragma once

#include "platform/counter.h"

#include <cstdint>

// Accumulates elapsed counter time in single precision and says when a step is due: at most one
// per pass. A machine that is slower than the step falls behind and catches up one step a pass;
// nothing is dropped, except after a gap that means the program was not running at all (see
// kSleepGapSeconds).
class cStepTimer {
public:
    // A gap between two readings longer than this is taken for a program that slept (stopped,
    // the machine suspended, a hidden browser tab): only this much of it is made up, one step a pass as
    // after any stall, and the rest is dropped. A stall up to this long is made up whole.
    static constexpr float kSleepGapSeconds = static_cast<float>(nubilo::platform::kSleepGapNanoseconds) / 1e9f;

    void Start(std::int64_t frequency, std::int64_t reading);

    // One pass: adds the time since the previous reading; true when a step is due, which it then
    // takes out of the accumulator.
    bool Pass(std::int64_t reading, std::int32_t frameStep);

    // Seconds since Start, all of them, gaps included. Held in counter ticks, so passes of any
    // shortness add up exactly however long the run.
    float TotalSeconds() const;

    // One step in seconds: the Fixed12 step times 2^-12, in single precision.
    static float StepSeconds(std::int32_t frameStep) { return static_cast<float>(frameStep) * 0.000244140625f; }

    float mAccumulator = 0.0f;  // seconds not yet stepped
    std::int64_t mFrequency = 1;
    std::int64_t mStart = 0;
    std::int64_t mPrevious = 0;
};
