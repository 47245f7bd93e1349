// The frame loop's clock: real time from the counter, in fixed steps of kFrameStep.
#pragma once

#include <cstdint>

// Accumulates elapsed counter time in single precision and says when a step is due: at most one
// per pass, with no catch-up and no dropping of time.
class cStepTimer {
public:
    void Start(std::int64_t frequency, std::int64_t reading);

    // One pass: adds the time since the previous reading; true when a step is due, which it then
    // takes out of the accumulator.
    bool Pass(std::int64_t reading, std::int32_t frameStep);

    // One step in seconds: the Fixed12 step times 2^-12, in single precision.
    static float StepSeconds(std::int32_t frameStep) { return static_cast<float>(frameStep) * 0.000244140625f; }

    float mAccumulator = 0.0f;  // seconds not yet stepped
    float mTotal = 0.0f;        // seconds since Start
    std::int64_t mFrequency = 1;
    std::int64_t mPrevious = 0;
};
