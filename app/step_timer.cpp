/*
 * Turns counter readings into due steps: Start sets the base, then each Pass adds the time since
 * the previous reading.
 */
#include "app/step_timer.h"

void cStepTimer::Start(std::int64_t frequency, std::int64_t reading)
{
    // Keeps the divisions below from meeting a zero or negative frequency.
    mFrequency = frequency > 0 ? frequency : 1;
    mStart = reading;
    mPrevious = reading;
    mAccumulator = 0.0f;
}

bool cStepTimer::Pass(std::int64_t reading, std::int32_t frameStep)
{
    float elapsed = static_cast<float>(reading - mPrevious) / static_cast<float>(mFrequency);
    mPrevious = reading;
    if (elapsed > kSleepGapSeconds) elapsed = kSleepGapSeconds;
    mAccumulator = elapsed + mAccumulator;
    const float step = StepSeconds(frameStep);
    // An accumulator exactly equal to the step is not yet due.
    if (!(mAccumulator > step)) return false;
    mAccumulator = mAccumulator - step;
    return true;
}

float cStepTimer::TotalSeconds() const
{
    return static_cast<float>(static_cast<double>(mPrevious - mStart) / static_cast<double>(mFrequency));
}
