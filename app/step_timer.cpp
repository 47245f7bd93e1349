#include "app/step_timer.h"

void cStepTimer::Start(std::int64_t frequency, std::int64_t reading)
{
    mFrequency = frequency > 0 ? frequency : 1;
    mPrevious = reading;
    mAccumulator = 0.0f;
    mTotal = 0.0f;
}

bool cStepTimer::Pass(std::int64_t reading, std::int32_t frameStep)
{
    const float elapsed = static_cast<float>(reading - mPrevious) / static_cast<float>(mFrequency);
    mPrevious = reading;
    mAccumulator = elapsed + mAccumulator;
    mTotal = elapsed + mTotal;
    const float step = StepSeconds(frameStep);
    if (!(mAccumulator > step)) return false;
    mAccumulator = mAccumulator - step;
    return true;
}
